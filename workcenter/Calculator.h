// The calculator of the host's picker: evaluates an expression of numbers
// with + - * / and parentheses.
#pragma once

#include <string>

namespace corvane::host {

// Evaluates a calculator expression (+ - * / parentheses, decimals); false when it is not one.
bool EvaluateExpression(const std::string& text, double& value);

} // namespace corvane::host
