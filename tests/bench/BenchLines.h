// The lines the benchmarks give a new identity type: items 1000, 1001, ...
// with the same shares, base and a numbered remark, appended through the
// fields as a module appends them.
#pragma once

#include "platform/dataset/DataSet.h"

#include <string>

namespace corvane::bench {

inline void AppendBenchLines(data::DataSet& body, int count) {
    for (int i = 0; i < count; ++i) {
        body.Append();
        body.FieldByName("NB002").SetAsString(std::to_string(1000 + i));
        body.FieldByName("NB003").SetAsFloat(0.1);
        body.FieldByName("NB004").SetAsFloat(0.2);
        body.FieldByName("NB005").SetAsString("01");
        body.FieldByName("NB007").SetAsString("line " + std::to_string(i));
        body.Post();
    }
}

} // namespace corvane::bench
