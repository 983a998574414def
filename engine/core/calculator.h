// The expression calculator behind every numeric operand and every
// calculator statement ("a=5.43"): + - * / ^, parentheses, unary signs,
// 16 functions (angles in degrees) and 100 named variables.
#pragma once

#include <string>

namespace zuro {

// Evaluates one statement (an assignment or a sum); errors end the engine.
double CALC(const std::string& expression);

}  // namespace zuro
