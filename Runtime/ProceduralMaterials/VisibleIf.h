#pragma once

// The visibility expressions of procedural inputs: tokens, their reverse
// Polish order (shunting-yard) and its evaluation on a stack. Every error is
// logged and makes the expression true, so the input stays visible.

#include <cstddef>
#include <vector>

#include "Runtime/ProceduralMaterials/SubstanceInput.h"

enum VisibleIfTokenKind : int
{
    kVisibleIfBoolean = 0,
    kVisibleIfNumber = 1,
    kVisibleIfInput = 2,
    kVisibleIfOperator = 3,
};

enum VisibleIfCode : int
{
    kVisibleIfOr = 0,
    kVisibleIfAnd,
    kVisibleIfEqual,
    kVisibleIfNotEqual,
    kVisibleIfGreater,
    kVisibleIfGreaterEqual,
    kVisibleIfLess,
    kVisibleIfLessEqual,
    kVisibleIfAdd,
    kVisibleIfSubtract,
    kVisibleIfMultiply,
    kVisibleIfDivide,
    kVisibleIfNegate,
    kVisibleIfPlus,
    kVisibleIfNot,
    kVisibleIfOpen,
    kVisibleIfClose,
    kVisibleIfComponentX, // 17 to 20: the component of an input reference
};

struct VisibleIfToken
{
    int kind = kVisibleIfBoolean;
    int code = 0;
    bool boolean = false;
    float number = 0.0f;
    const SubstanceInput* input = nullptr;

    bool ToBool() const;
    float ToFloat() const;
};

enum class VisibleIfScan
{
    kToken,
    kEnd,
    kError,
};

// Reads the token at text[position]; consumed is what it took.
VisibleIfScan ParseVisibleIfToken(const char* text, const SubstanceInputs& inputs, VisibleIfToken& token,
                                  size_t& consumed);
// The expression in reverse Polish order; empty after an error.
std::vector<VisibleIfToken> BuildVisibleIfRPN(const char* expression, const SubstanceInputs& inputs);
bool EvaluateVisibleIfRPN(const std::vector<VisibleIfToken>& queue);
