// Classes of the token codes and the error codes that belong to them.
#pragma once

#include <cstdint>

namespace formula {

bool is_infix(int code);
bool is_comparison(int code);
bool is_function(int code);
bool is_operand(int code);
// An infix operator or comparison as the first token.
int first_token_error(int code);
// An infix operator or comparison followed by another.
int own_error(int code);
// A function followed by an operator or function.
int function_error(int code);

}  // namespace formula
