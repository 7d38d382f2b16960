/*
 * Runs the visibility expressions from text to final answer, and the tokenizer on its own.
 * Evaluate builds the token order for an expression against one fixed set of inputs and evaluates
 * it, so a table row exercises scanning, ordering and evaluation together. A true result can come
 * from a real evaluation or from the fallback after an error, so the tests also look at the log,
 * which tells the two apart.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/ProceduralMaterials/VisibleIf.h"

namespace
{
// Components left out become 0, so the four scalars are set even for a one-component input.
SubstanceInput MakeInput(const char* name, int kind, int internalType, float x, float y = 0, float z = 0, float w = 0)
{
    SubstanceInput input;
    input.name = name;
    input.type = kind;
    input.internalType = internalType;
    input.value.scalar[0] = x;
    input.value.scalar[1] = y;
    input.value.scalar[2] = z;
    input.value.scalar[3] = w;
    return input;
}

SubstanceInputs TestInputs()
{
    SubstanceInputs inputs;
    inputs.push_back(MakeInput("$outputsize", 1, kSubstanceInputInt2, 9, 8));
    inputs.push_back(MakeInput("color", 1, kSubstanceInputFloat4, 0, 0, 0, 0.7f));
    inputs.push_back(MakeInput("scale", 1, kSubstanceInputFloat, 3));
    inputs.push_back(MakeInput("a", 1, kSubstanceInputFloat, 1));
    // The second value is 5 so that input.flag.y would be true if the component counted; the
    // expected false comes from the first value, 0.
    inputs.push_back(MakeInput("flag", kProceduralInputBoolean, kSubstanceInputFloat2, 0, 5));
    // The row input.Switch || 1 && 0 needs this label: a name that is not found stands for true
    // and would make the row true.
    inputs.back().label = "Switch";
    return inputs;
}

bool Evaluate(const char* expression)
{
    // Input tokens hold pointers to SubstanceInput, so the inputs live in a local that outlasts
    // the evaluation.
    const SubstanceInputs inputs = TestInputs();
    return EvaluateVisibleIfRPN(BuildVisibleIfRPN(expression, inputs));
}

TEST(VisibleIfTest, EvaluatesExpressionsByPrecedenceAndInputValues)
{
    const struct
    {
        const char* expression;
        bool visible;
    } cases[] = {
        {"", true},
        {"input[\"$outputsize\"] == 9", true},
        {"input[\"$outputsize\"].y == 9", false},
        {"input.color.w > 0.5", true},
        {"input.color > 0.5", false},
        {"-input.a < 2", true},
        {"-input.a < -1", false},
        {"3 - -2 == 5", true},
        {"1 - 2 - 3 == -4", true},
        {"2 * 3 + 1 == 7", true},
        {"8 / 2 / 2 == 2", true},
        {"!input.flag == 1", true}, // (not flag) == 1
        {"input.flag.y", false},    // a boolean input reads its first value whatever the component
        {"input.Switch || 1 && 0", false},
        {"1 || 0 && 0", true},
        {"(1 || 0) && 0", false},
        {"[input.scale > 1] && true", true},
        {"input.nothing", true},
        {"input.nothing && false", false},
        {"+2 == 2 && !false", true},
        {"0.5 >= 0.5 && 0.4 <= 0.5 && 1 != 2", true},
    };
    // One capture spans the table, so a row that is true merely because of a logged error still
    // fails the count.
    LogEntryCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.visible) << c.expression;
    EXPECT_EQ(log.Count(), 0u);
}

TEST(VisibleIfTest, ErrorsAreLoggedAndLeaveTheInputVisible)
{
    const struct
    {
        const char* expression;
        const char* message;
    } cases[] = {
        {")", "ProceduralInput VisibleIf evaluator error: mismatched parentheses."},
        {"1 == 1)", "ProceduralInput VisibleIf evaluator error: mismatched parentheses."},
        {"truex", "ProceduralInput VisibleIf evaluator error: unrecognized token at the end of the visibleIf "
                  "expression: x"},
        {"false && ?", "ProceduralInput VisibleIf evaluator error: unrecognized token at the end of the visibleIf "
                       "expression: ?"},
        {"1 2", "ProceduralInput VisibleIf evaluator error: too many operands left in the stack at the end of RPN "
                "evaluation."},
        {"false ==", "ProceduralInput VisibleIf evaluator error: not enough operands during RPN evaluation."},
        {"!", "ProceduralInput VisibleIf evaluator error: not enough operands during RPN evaluation."},
        {"(false", "ProceduralInput VisibleIf evaluator error: unrecognized operand during RPN evaluation."},
        {"input.scale.y == 0",
         "ProceduralInput VisibleIf evaluator error: component y does not exist for input scale."},
    };
    for (const auto& c : cases)
    {
        // A fresh capture per row keeps the count to the messages of this expression.
        LogEntryCapture log;
        EXPECT_TRUE(Evaluate(c.expression)) << c.expression;
        const std::vector<std::string> messages = log.Messages();
        // An ASSERT, because messages[0] below needs an entry to exist.
        ASSERT_EQ(messages.size(), 1u) << c.expression;
        EXPECT_EQ(messages[0], c.message);
    }
}

TEST(VisibleIfTest, TokensReportWhatTheyConsumed)
{
    const SubstanceInputs inputs = TestInputs();
    VisibleIfToken token;
    size_t consumed = 0;
    ASSERT_EQ(ParseVisibleIfToken("  -2", inputs, token, consumed), VisibleIfScan::kToken);
    EXPECT_EQ(token.code, kVisibleIfSubtract); // a sign is never part of a number
    // Two spaces and the sign: skipped white space counts as consumed.
    EXPECT_EQ(consumed, 3u);
    ASSERT_EQ(ParseVisibleIfToken(" input.color.z>1", inputs, token, consumed), VisibleIfScan::kToken);
    EXPECT_EQ(token.kind, kVisibleIfInput);
    EXPECT_EQ(token.code, kVisibleIfComponentX + 2);
    // One space, the 11 characters of input.color and the 2 of .z; the > is left for the next
    // call.
    EXPECT_EQ(consumed, 14u);
    // White space alone is the end of the expression, not an error.
    EXPECT_EQ(ParseVisibleIfToken("   ", inputs, token, consumed), VisibleIfScan::kEnd);
}
} // namespace
