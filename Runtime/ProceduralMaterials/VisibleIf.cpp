/*
 * Turns a visibility expression into a yes or no answer in two steps. BuildVisibleIfRPN calls
 * ParseVisibleIfToken repeatedly, moving forward by the consumed count, and reorders the tokens
 * with an operator stack; EvaluateVisibleIfRPN then runs that order on a stack of values. Input
 * references stay pointers until evaluation, so the inputs must outlive the token list and must
 * not move in between. A failure in the first step gives an empty list, which the second step
 * answers with true, so both steps fail towards visible.
 */
#include "Runtime/ProceduralMaterials/VisibleIf.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Precedence by operator code (the component codes 17 to 20 have 8).
constexpr int kPrecedence[21] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8, 8};

void EvaluatorError(const char* what)
{
    ErrorString(FormatString("ProceduralInput VisibleIf evaluator error: %s", what));
}

VisibleIfToken Operator(int code)
{
    VisibleIfToken token;
    token.kind = kVisibleIfOperator;
    token.code = code;
    return token;
}

VisibleIfToken Boolean(bool value)
{
    // The default kind is already kVisibleIfBoolean, so just the value is set.
    VisibleIfToken token;
    token.boolean = value;
    return token;
}

// One scan pattern at the text: the fields it fills and the characters it took, -1 when it failed.
int Scan1(const char* text, const char* pattern, char* field)
{
    // sscanf does not count %n in its result, so a pattern whose closing literals fail still
    // returns 1. The untouched -1 is what reveals it: input["a" without its ] fills the field but
    // fails here.
    int consumed = -1;
    return std::sscanf(text, pattern, field, &consumed) == 1 ? consumed : -1;
}

struct CodeText
{
    const char* text;
    int code;
};
// Tried before the one-character table; otherwise >= would be read as > followed by a stray =.
constexpr CodeText kTwoCharacterOperators[] = {{"||", kVisibleIfOr},           {"&&", kVisibleIfAnd},
                                               {"==", kVisibleIfEqual},        {"!=", kVisibleIfNotEqual},
                                               {">=", kVisibleIfGreaterEqual}, {"<=", kVisibleIfLessEqual}};
// Round and square brackets share their codes, so [ groups just like ( and either closing form
// ends the group.
constexpr CodeText kOneCharacterOperators[] = {
    {"!", kVisibleIfNot},    {"(", kVisibleIfOpen},  {"[", kVisibleIfOpen},
    {")", kVisibleIfClose},  {"]", kVisibleIfClose}, {"*", kVisibleIfMultiply},
    {"/", kVisibleIfDivide}, {"<", kVisibleIfLess},  {">", kVisibleIfGreater}};

template <size_t N> bool MatchOperator(const char* field, const CodeText (&table)[N], int& code)
{
    for (const CodeText& entry : table)
        if (std::strcmp(field, entry.text) == 0)
        {
            code = entry.code;
            return true;
        }
    return false;
}

// An input reference by name; false after a component error.
bool InputReference(const char* text, int consumed, const char* name, const SubstanceInputs& inputs,
                    VisibleIfToken& token, size_t& total)
{
    total = size_t(consumed);
    const SubstanceInput* input = FindSubstanceInput(inputs, name);
    if (input == nullptr)
    {
        // An unknown name is the value true, not an error: input.nothing is visible, yet
        // input.nothing && false is not.
        token = Boolean(true);
        return true;
    }
    token = VisibleIfToken();
    token.kind = kVisibleIfInput;
    token.code = kVisibleIfComponentX;
    token.input = input;
    char component[2] = {};
    int more = -1;
    // The pattern has no leading space, so the component must follow the name directly. Without a
    // match nothing more is consumed and the reference keeps the first component.
    if (std::sscanf(text + consumed, ".%1[xyzw]%n", component, &more) == 1 && more > 0)
    {
        // In character order w comes before x, so it needs its own case; x, y and z give 1, 2 and
        // 3.
        const int position = component[0] == 'w' ? 4 : component[0] - 'x' + 1;
        if (position > input->GetComponentCount())
        {
            ErrorString(
                FormatString("ProceduralInput VisibleIf evaluator error: component %c does not exist for input %s.",
                             component[0], name));
            return false;
        }
        // For .z the position is 3 and the code 17 + 3 - 1 = 19.
        token.code = kVisibleIfComponentX + position - 1;
        total += size_t(more);
    }
    return true;
}
} // namespace

// Tries the token forms in a fixed order, each from the same start, and takes the first that fits.
// The order matters where forms overlap, as with signs and numbers. Token and consumed are
// meaningful just for kToken; after kError the message has already been logged.
VisibleIfScan ParseVisibleIfToken(const char* text, const SubstanceInputs& inputs, VisibleIfToken& token,
                                  size_t& consumed)
{
    char field[128] = {};
    int n;
    int code = 0;
    // Signs come before numbers because %f would take -2 whole: 1 -2 would then be two operands
    // without an operator. BuildVisibleIfRPN decides later whether the sign is unary.
    if ((n = Scan1(text, "%1s%n", field)) > 0 && (field[0] == '+' || field[0] == '-'))
    {
        token = Operator(field[0] == '+' ? kVisibleIfAdd : kVisibleIfSubtract);
        consumed = size_t(n);
        return VisibleIfScan::kToken;
    }
    float number = 0.0f;
    n = -1;
    if (std::sscanf(text, "%f%n", &number, &n) == 1 && n > 0)
    {
        token = VisibleIfToken();
        token.kind = kVisibleIfNumber;
        token.number = number;
        consumed = size_t(n);
        return VisibleIfScan::kToken;
    }
    // In !( the two characters match no entry, so the scan falls through to the one-character
    // table and takes the ! alone.
    if ((n = Scan1(text, "%2s%n", field)) > 0 && MatchOperator(field, kTwoCharacterOperators, code))
    {
        token = Operator(code);
        consumed = size_t(n);
        return VisibleIfScan::kToken;
    }
    if ((n = Scan1(text, "%1s%n", field)) > 0 && MatchOperator(field, kOneCharacterOperators, code))
    {
        token = Operator(code);
        consumed = size_t(n);
        return VisibleIfScan::kToken;
    }
    // The width 127 leaves room for the terminator in field. The character set holds $ so that
    // names such as $outputsize can be written.
    if ((n = Scan1(text, " input[\"%127[a-zA-Z0-9_$]\"]%n", field)) > 0 ||
        (n = Scan1(text, " input.%127[a-zA-Z0-9_$]%n", field)) > 0)
        return InputReference(text, n, field, inputs, token, consumed) ? VisibleIfScan::kToken : VisibleIfScan::kError;
    // Just four characters are compared, so truex yields true here and the x is reported by the
    // next call.
    if ((n = Scan1(text, "%4s%n", field)) > 0 && std::strcmp(field, "true") == 0)
    {
        token = Boolean(true);
        consumed = size_t(n);
        return VisibleIfScan::kToken;
    }
    if ((n = Scan1(text, "%5s%n", field)) > 0 && std::strcmp(field, "false") == 0)
    {
        token = Boolean(false);
        consumed = size_t(n);
        return VisibleIfScan::kToken;
    }
    const char* rest = text;
    // Skips the white space that sscanf skips too, so that trailing blanks count as the end.
    while (*rest == ' ' || (*rest >= '\t' && *rest <= '\r'))
        ++rest;
    if (*rest == '\0')
        return VisibleIfScan::kEnd;
    // Bounds the quoted text: snprintf cuts it at 1023 characters.
    char remaining[1024];
    std::snprintf(remaining, sizeof(remaining), "%s", rest);
    ErrorString(
        FormatString("ProceduralInput VisibleIf evaluator error: unrecognized token at the end of the visibleIf "
                     "expression: %s",
                     remaining));
    return VisibleIfScan::kError;
}

// A shunting-yard pass: operands go straight to the output, while operators wait on the stack
// until a weaker or equal one, a closing bracket or the end releases them. For 2 * 3 + 1 the +
// releases the *, giving 2 3 * 1 +.
std::vector<VisibleIfToken> BuildVisibleIfRPN(const char* expression, const SubstanceInputs& inputs)
{
    std::vector<VisibleIfToken> output;
    std::vector<VisibleIfToken> stack;
    // Starting as if after an opening bracket makes a sign at the very beginning unary.
    VisibleIfToken previous = Operator(kVisibleIfOpen);
    size_t position = 0;
    const size_t length = std::strlen(expression);
    // The bound includes the terminator, so the scan at the end of the text returns kEnd and
    // leaves the loop.
    while (position <= length)
    {
        VisibleIfToken token;
        size_t consumed = 0;
        const VisibleIfScan scan = ParseVisibleIfToken(expression + position, inputs, token, consumed);
        if (scan == VisibleIfScan::kEnd)
            break;
        if (scan == VisibleIfScan::kError)
            return {};
        position += consumed;
        if (token.kind != kVisibleIfOperator)
            output.push_back(token);
        else if (token.code == kVisibleIfOpen)
            stack.push_back(token);
        else if (token.code == kVisibleIfClose)
        {
            while (!stack.empty() && stack.back().code != kVisibleIfOpen)
            {
                output.push_back(stack.back());
                stack.pop_back();
            }
            if (stack.empty())
            {
                EvaluatorError("mismatched parentheses.");
                return {};
            }
            // The opening bracket is dropped; its work was to stop the release above.
            stack.pop_back();
        }
        else
        {
            // A sign is unary after another operator or an opening bracket. A closing bracket has
            // a higher code than kVisibleIfOpen and an operand has another kind, so after those it
            // stays binary: in 3 - -2 just the second sign becomes a negation.
            if ((token.code == kVisibleIfAdd || token.code == kVisibleIfSubtract) &&
                previous.kind == kVisibleIfOperator && previous.code <= kVisibleIfOpen)
                token.code = token.code == kVisibleIfSubtract ? kVisibleIfNegate : kVisibleIfPlus;
            // The >= makes equal precedence group from the left: 8 / 2 / 2 becomes 8 2 / 2 / and
            // gives 2, where > would give 8. An opening bracket stops the release in spite of its
            // high precedence value.
            while (!stack.empty() && stack.back().code != kVisibleIfOpen &&
                   kPrecedence[stack.back().code] >= kPrecedence[token.code])
            {
                output.push_back(stack.back());
                stack.pop_back();
            }
            stack.push_back(token);
        }
        previous = token;
    }
    // A bracket that was not closed also ends up in the output; the evaluator reports it when it
    // meets the code.
    while (!stack.empty())
    {
        output.push_back(stack.back());
        stack.pop_back();
    }
    return output;
}

// Numbers other than 0 are true. Inputs and operators cannot be converted: they are logged and
// count as true, which keeps the input visible.
bool VisibleIfToken::ToBool() const
{
    switch (kind)
    {
    case kVisibleIfBoolean:
        return boolean;
    case kVisibleIfNumber:
        return number != 0.0f;
    case kVisibleIfInput:
        EvaluatorError("ProceduralInput token should have been converted to bool already.");
        break;
    case kVisibleIfOperator:
        EvaluatorError("converting an operator to a bool is not supported.");
        break;
    default:
        EvaluatorError("unknown operator type during to-bool conversion.");
        break;
    }
    return true;
}

// Booleans become 1 or 0, which is what lets !input.flag == 1 compare a boolean with a number.
float VisibleIfToken::ToFloat() const
{
    switch (kind)
    {
    case kVisibleIfBoolean:
        return boolean ? 1.0f : 0.0f;
    case kVisibleIfNumber:
        return number;
    case kVisibleIfInput:
        EvaluatorError("ProceduralInput token should have been converted to float already.");
        break;
    case kVisibleIfOperator:
        EvaluatorError("converting an operator to a float is not supported.");
        break;
    default:
        EvaluatorError("unknown operator type during to-float conversion.");
        break;
    }
    return 1.0f;
}

namespace
{
VisibleIfToken Number(float value)
{
    VisibleIfToken token;
    token.kind = kVisibleIfNumber;
    token.number = value;
    return token;
}

// The value an input reference stands for: a boolean input's first value, else the named component.
VisibleIfToken InputValue(const VisibleIfToken& reference)
{
    const SubstanceInput& input = *reference.input;
    if (input.type == kProceduralInputBoolean)
        return Boolean(input.value.scalar[0] != 0.0f);
    const int component = reference.code - kVisibleIfComponentX;
    // A component outside 0 to 3 falls back to the first value.
    return Number(input.value.scalar[component >= 0 && component < 4 ? component : 0]);
}

// Logic works on booleans, comparison and arithmetic on floats, with the operands converted as
// needed. The caller passes binary codes, so the default case is the division.
VisibleIfToken Binary(int code, const VisibleIfToken& left, const VisibleIfToken& right)
{
    switch (code)
    {
    case kVisibleIfOr:
        return Boolean(left.ToBool() || right.ToBool());
    case kVisibleIfAnd:
        return Boolean(left.ToBool() && right.ToBool());
    case kVisibleIfEqual:
        return Boolean(left.ToFloat() == right.ToFloat());
    case kVisibleIfNotEqual:
        return Boolean(left.ToFloat() != right.ToFloat());
    case kVisibleIfGreater:
        return Boolean(left.ToFloat() > right.ToFloat());
    case kVisibleIfGreaterEqual:
        return Boolean(left.ToFloat() >= right.ToFloat());
    case kVisibleIfLess:
        return Boolean(left.ToFloat() < right.ToFloat());
    case kVisibleIfLessEqual:
        return Boolean(left.ToFloat() <= right.ToFloat());
    case kVisibleIfAdd:
        return Number(left.ToFloat() + right.ToFloat());
    case kVisibleIfSubtract:
        return Number(left.ToFloat() - right.ToFloat());
    case kVisibleIfMultiply:
        return Number(left.ToFloat() * right.ToFloat());
    default:
        return Number(left.ToFloat() / right.ToFloat());
    }
}
} // namespace

bool EvaluateVisibleIfRPN(const std::vector<VisibleIfToken>& queue)
{
    // Covers both an empty expression and one that failed while it was built.
    if (queue.empty())
        return true;
    std::vector<VisibleIfToken> values;
    for (const VisibleIfToken& token : queue)
    {
        if (token.kind != kVisibleIfOperator)
        {
            values.push_back(token.kind == kVisibleIfInput ? InputValue(token) : token);
            continue;
        }
        // The codes above kVisibleIfNot are no computations; an opening bracket left by
        // BuildVisibleIfRPN arrives here.
        if (token.code > kVisibleIfNot)
        {
            EvaluatorError("unrecognized operand during RPN evaluation.");
            return true;
        }
        // The enum keeps the unary codes last before the brackets, so one comparison separates
        // them from the binary ones.
        const bool unary = token.code >= kVisibleIfNegate;
        if (values.size() < (unary ? 1u : 2u))
        {
            EvaluatorError("not enough operands during RPN evaluation.");
            return true;
        }
        if (unary)
        {
            VisibleIfToken& operand = values.back();
            if (token.code == kVisibleIfNegate)
                operand = Number(-operand.ToFloat());
            else if (token.code == kVisibleIfPlus)
                operand = Number(operand.ToFloat());
            else
                operand = Boolean(!operand.ToBool());
            continue;
        }
        // The right operand was pushed last and comes off first; swapped, 8 / 2 would give 0.25.
        const VisibleIfToken right = values.back();
        values.pop_back();
        const VisibleIfToken left = values.back();
        values.back() = Binary(token.code, left, right);
    }
    // Operands without an operator between them, as in 1 2, leave more than one value.
    if (values.size() > 1)
    {
        EvaluatorError("too many operands left in the stack at the end of RPN evaluation.");
        return true;
    }
    if (values.empty())
    {
        EvaluatorError("empty stack at the end of RPN evaluation.");
        return true;
    }
    return values.back().ToBool();
}
