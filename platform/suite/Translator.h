// The binding of the conversion library: conversion of 8-bit texts between
// simplified Chinese in code page 936 (GB) and traditional Chinese in code
// page 950 (BIG5), entry points "GBtoBIG5" and "BIG5toGB".
//
// The library stand-in converts through Unicode: iconv decodes the source
// code page, OpenCC maps the text by phrases with the Taiwan-standard forms
// (s2tw, tw2s), iconv encodes the target code page. Each character is then
// fitted to the target code page: when the form OpenCC chose is not in it,
// the character takes the first of its other forms that is (the plain
// traditional or simplified form, then the character itself). Only a
// character with no form at all in the target code page becomes "?"; nothing
// is cut. The Unicode forms serve widget texts, which are Unicode already;
// they are fitted the same way but keep a character without a form as it is.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view kConversionLibrary = "Dodadizeve.dll";

class TTranslator {
public:
    // Binds the library; throws Exception "Load Library Dodadizeve.dll Error!"
    // when the character tables cannot be loaded.
    TTranslator();
    ~TTranslator();
    TTranslator(const TTranslator&) = delete;
    TTranslator& operator=(const TTranslator&) = delete;

    std::string GBtoBIG5(std::string_view text) const;
    std::string BIG5toGB(std::string_view text) const;
    // The same on UTF-8 text.
    std::string SimplifiedToTraditional(std::string_view utf8) const;
    std::string TraditionalToSimplified(std::string_view utf8) const;

    // One character on its own: its traditional form that code page 950
    // holds, or its simplified form that code page 936 holds; 0 when it has
    // none. The mapping file is made from these.
    char32_t TraditionalForm(char32_t simplified) const;
    char32_t SimplifiedForm(char32_t traditional) const;

    struct Library;

private:
    std::shared_ptr<Library> m_library;
};

// Whether a code page ("936", "950") holds a character.
bool CodePageHolds(std::string_view codePage, char32_t c);

} // namespace corvane
