/*
 * Evaluates calculator expressions by recursive descent over the text: Sum handles + and -,
 * Product handles * and /, and Factor handles unary signs, parenthesised sums and plain numbers.
 * So * and / bind tighter than + and -, and each level runs left to right. All three share one
 * read position and a nesting count; Parse succeeds only when the whole text is consumed and the
 * result is finite.
 */
#include "workcenter/Calculator.h"

#include "platform/sys/NumberFormat.h"

#include <cctype>
#include <cmath>

namespace corvane::host {

namespace {

class Parser {
public:
    // Keeps a reference to the text, so the parser must not outlive it.
    explicit Parser(const std::string& text) : m_text(text) {}
    // E.g. "2*(3+4)": Product reads 2, sees '*', and its Factor evaluates the bracketed Sum to 7,
    // giving 14.
    bool Parse(double& value) {
        if (!Sum(value)) {
            return false;
        }
        Skip();
        // Trailing spaces are allowed; any other leftover, such as the ')' in "2)", fails.
        return m_pos == m_text.size() && std::isfinite(value);
    }

private:
    void Skip() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            ++m_pos;
        }
    }
    bool Sum(double& value) {
        if (!Product(value)) {
            return false;
        }
        for (Skip(); m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'); Skip()) {
            const char op = m_text[m_pos++];
            double right = 0;
            if (!Product(right)) {
                return false;
            }
            value = op == '+' ? value + right : value - right;
        }
        return true;
    }
    bool Product(double& value) {
        if (!Factor(value)) {
            return false;
        }
        for (Skip(); m_pos < m_text.size() && (m_text[m_pos] == '*' || m_text[m_pos] == '/'); Skip()) {
            const char op = m_text[m_pos++];
            double right = 0;
            // Division by zero fails the whole expression instead of giving an infinity.
            if (!Factor(right) || (op == '/' && right == 0)) {
                return false;
            }
            value = op == '*' ? value * right : value / right;
        }
        return true;
    }
    bool Factor(double& value) {
        // Caps nesting of signs and parentheses at 200, so deeply nested input fails instead of
        // exhausting the stack; each successful return gives its level back.
        if (++m_depth > 200) {
            return false;
        }
        Skip();
        // A sign applies to the following factor, so "-2*3" is (-2)*3 = -6 and "--2" is 2.
        if (m_pos < m_text.size() && (m_text[m_pos] == '-' || m_text[m_pos] == '+')) {
            const bool negative = m_text[m_pos++] == '-';
            if (!Factor(value)) {
                return false;
            }
            value = negative ? -value : value;
            --m_depth;
            return true;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == '(') {
            ++m_pos;
            if (!Sum(value)) {
                return false;
            }
            Skip();
            if (m_pos >= m_text.size() || m_text[m_pos] != ')') {
                return false;
            }
            ++m_pos;
            --m_depth;
            return true;
        }
        // A number is a run of digits and dots, converted by TryStrToFloat; an empty run, as after
        // "2*", fails.
        const size_t start = m_pos;
        while (m_pos < m_text.size() && (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.')) {
            ++m_pos;
        }
        --m_depth;
        return m_pos > start && TryStrToFloat(m_text.substr(start, m_pos - start), value);
    }

    const std::string& m_text;
    size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

bool EvaluateExpression(const std::string& text, double& value) {
    Parser parser(text);
    return parser.Parse(value);
}

} // namespace corvane::host
