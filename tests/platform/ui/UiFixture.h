// A small dataset of identity types for the window-layer tests: CODE,
// NAME, AMT and FLAG, filled with `rows` records coded "T001" ...
#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"

#include <memory>
#include <string>

namespace corvane::test {

// DataSet is declared before Source, so it is built before and destroyed after the source that
// points at it.
struct UiData {
    explicit UiData(int rows = 5) {
        DataSet.AddField("CODE", data::FieldType::String, 10).SetDisplayLabel("Code");
        DataSet.AddField("NAME", data::FieldType::String, 20).SetDisplayLabel("Name");
        DataSet.AddField("AMT", data::FieldType::Float);
        DataSet.AddField("FLAG", data::FieldType::String, 1);
        DataSet.CreateDataSet();
        // Controls stay disabled while rows are appended. First then puts the cursor back on row 1
        // from the last appended row, and the source is attached only after that.
        DataSet.DisableControls();
        for (int i = 1; i <= rows; ++i) {
            AppendRow(i);
        }
        DataSet.EnableControls();
        DataSet.First();
        Source.SetDataSet(&DataSet);
    }

    // Row i gets code "T%03d". For i = 7 that gives CODE "T007", NAME "Type T007", AMT 73.5 and
    // FLAG "Y", since odd rows get Y and even rows N. It can be called again later to add rows.
    void AppendRow(int i) {
        char code[16];
        std::snprintf(code, sizeof code, "T%03d", i);
        DataSet.Append();
        DataSet.FieldByName("CODE").SetAsString(code);
        DataSet.FieldByName("NAME").SetAsString(std::string("Type ") + code);
        DataSet.FieldByName("AMT").SetAsFloat(i * 10.5);
        DataSet.FieldByName("FLAG").SetAsString(i % 2 ? "Y" : "N");
        DataSet.Post();
    }

    data::DataSet DataSet{"cdsMain"};
    data::DataSource Source;
};

} // namespace corvane::test
