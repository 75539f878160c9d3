/*
 * Checks a colour definition document before it is stored. ColourDefinitionProblem parses the XML,
 * walks the head and body components and checks each condition's colour attributes, then runs its
 * SQL through ConditionProblem against the master or line table. ConditionProblem turns any
 * exception from the dialect rewrite, the fragment check or the confined probe into text. The
 * first fault found is returned, and an empty string means the document passes.
 */
#include "appserver/ColourDefinition.h"

#include "appserver/Database.h"
#include "appserver/SqlDialect.h"
#include "platform/sys/SysUtils.h"
#include "platform/xml/XmlDocument.h"

namespace corvane::server {
namespace {

// Only text that TryParseInt reads as a number from 0 to 0xFFFFFF inclusive passes, so "-1" and
// "16777216" fail.
bool IsWholeNumber(const std::string& text) {
    long long value = 0;
    return TryParseInt(text, value) && value >= 0 && value <= 0xFFFFFF;
}

// The condition runs where the colour rows put it: as the condition of a select over `table`.
std::string ConditionProblem(Database& db, const std::string& value, const std::string& table,
                             const ColourTables& tables, const std::string& dbName, std::chrono::milliseconds limit) {
    try {
        const std::string condition = RewriteDialect(value, dbName);
        CheckFragment(condition, FragmentKind::Condition);
        // The newline before ")" ends a trailing "--" comment in the condition, so it cannot
        // swallow the closing parenthesis.
        Database::Confined probe(db, "SELECT COUNT(*) FROM " + table + " WHERE (" + condition + "\n)", tables.Readable,
                                 limit);
        // Stepping to the end makes failures that show only while running, such as the time limit,
        // surface here as well as failures at preparation.
        while (probe.Step()) {
        }
    } catch (const std::exception& error) {
        // Every std::exception, confinement refusals included, becomes the returned message.
        return error.what();
    }
    return {};
}

} // namespace

std::string ColourDefinitionProblem(Database& db, const std::string& document, const ColourTables& tables,
                                    const std::string& dbName, std::chrono::milliseconds limit) {
    // A document that Trim leaves empty passes without being parsed.
    if (Trim(document).empty()) {
        return {};
    }
    xml::XmlDocument xml;
    if (!xml.LoadXml(document)) {
        return "The colour definition is not an XML document: " + xml.ErrorText();
    }
    if (xml.DocumentElement().Name() != "colormanager") {
        return "The colour definition's root element is " + xml.DocumentElement().Name() + ", not colormanager";
    }
    for (const char* section : {"head", "body"}) {
        const std::string table = std::string(section) == "head" ? tables.Master : tables.Detail;
        const std::vector<xml::XmlNode> components =
            xml.SelectNodes(std::string("/colormanager/") + section + "/component");
        // A body section with components is refused for a program without lines, but an empty body
        // section passes.
        if (!components.empty() && table.empty()) {
            return std::string("The program has no lines for the section ") + section;
        }
        for (const xml::XmlNode& component : components) {
            const std::string name = Trim(component.Attribute("name"));
            if (name.empty()) {
                return std::string("A component of the section ") + section + " names no control";
            }
            for (const xml::XmlNode& condition : component.SelectNodes("condition")) {
                const std::string caption = condition.Attribute("msg");
                const std::string where = "Condition \"" + caption + "\" of " + name + ": ";
                for (const auto& [attribute, what] : {std::pair<const char*, const char*>{"colorx", "font colour"},
                                                      std::pair<const char*, const char*>{"bkcolor", "background"}}) {
                    const std::string colour = Trim(condition.Attribute(attribute));
                    // Both colour attributes are optional; only one that is present must be a
                    // number.
                    if (!colour.empty() && !IsWholeNumber(colour)) {
                        return where + "the " + what + " " + colour + " is not a colour number";
                    }
                }
                const std::string value = Trim(condition.Attribute("value"));
                if (value.empty()) {
                    return where + "the SQL condition is empty";
                }
                // Conditions are checked in document order, and the first problem stops the walk,
                // so later conditions are never run.
                if (const std::string problem = ConditionProblem(db, value, table, tables, dbName, limit);
                    !problem.empty()) {
                    return where + problem;
                }
            }
        }
    }
    return {};
}

} // namespace corvane::server
