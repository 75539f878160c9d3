// The user-defined-field definitions a window hands its data module: for
// each target field the server formula that computes its value and the
// fields whose texts the formula reads.
#pragma once

#include <string>
#include <vector>

namespace corvane {

namespace data {
class Field;
} // namespace data

// The text a related field gives a computation: a number as its plain value (not as it is shown, with a
// percent sign or thousands separators), anything else as its text; empty when null.
std::string UdfRelatedText(const data::Field& field);

struct TUDFRelatedField {
    std::string FieldName;
    // The dataset field of that name, or none.
    data::Field* Field = nullptr;
};

class TUDFRelatedFields {
  public:
    TUDFRelatedField& Add(std::string fieldName, data::Field* field = nullptr) {
        m_items.push_back({std::move(fieldName), field});
        return m_items.back();
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    TUDFRelatedField& Items(int index) { return m_items.at(static_cast<size_t>(index)); }
    const TUDFRelatedField& Items(int index) const { return m_items.at(static_cast<size_t>(index)); }
    // The first item whose field is the given one, or none.
    const TUDFRelatedField* FindByField(const data::Field* field) const {
        for (const TUDFRelatedField& item : m_items) {
            if (field && item.Field == field) {
                return &item;
            }
        }
        return nullptr;
    }

  private:
    std::vector<TUDFRelatedField> m_items;
};

struct TUDFField {
    std::string FieldName;
    std::string UDFCode;
    TUDFRelatedFields RelatedFields;
};

class TUDFFields {
  public:
    TUDFField& Add() { return m_items.emplace_back(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TUDFField& Items(int index) { return m_items.at(static_cast<size_t>(index)); }
    const TUDFField& Items(int index) const { return m_items.at(static_cast<size_t>(index)); }

  private:
    std::vector<TUDFField> m_items;
};

} // namespace corvane
