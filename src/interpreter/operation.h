#pragma once
// The operations of the interpretation definition, as an enum. The definition names an operation for
// every label ("function"); the engine maps each interned name to its Operation once, so dispatching
// by Operation behaves exactly like comparing the names as text. A name this list does not know is
// Operation::none and performs nothing.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "documents/interpretation_definition.h"

namespace tovi::interpreter {

#define TOVI_INTERPRETER_OPERATIONS(X)                    \
  /* construction steps, performed before the operands */ \
  X(create_named_script_function)                         \
  X(create_script_function)                               \
  X(create_script_object)                                 \
  X(create_if_statement)                                  \
  X(create_while_loop)                                    \
  X(create_for_loop)                                      \
  X(create_foreach_loop)                                  \
  X(set_control_switches)                                 \
  /* operations, performed once the operands are known */ \
  X(set_parameters)                                       \
  X(set_parameters_named)                                 \
  X(set_object_identifier)                                \
  X(script_push_array)                                    \
  X(return_result_dereference)                            \
  X(set_paranthesis)                                      \
  X(set_variable_increment)                               \
  X(set_variable_decrement)                               \
  X(set_variable_value_addition)                          \
  X(set_variable_value_subtraction)                       \
  X(set_variable_value_multiplication)                    \
  X(set_variable_value_division)                          \
  X(set_variable_value_append)                            \
  X(set_variable_value)                                   \
  X(set_variable_value_in_context)                        \
  X(numeric_addition)                                     \
  X(numeric_subtraction)                                  \
  X(numeric_multiplication)                               \
  X(numeric_division)                                     \
  X(numeric_modulo)                                       \
  X(string_addition)                                      \
  X(set_class_reference)                                  \
  X(set_variable_reference)                               \
  X(set_variable_reference_ignore)                        \
  X(set_string)                                           \
  X(set_condition)                                        \
  X(set_else_condition)                                   \
  X(set_sub_routine)                                      \
  X(or_condition)                                         \
  X(and_condition)                                        \
  X(equals)                                               \
  X(inequality)                                           \
  X(equals_strong)                                        \
  X(inequality_strong)                                    \
  X(greater)                                              \
  X(less)                                                 \
  X(greater_equals)                                       \
  X(less_equals)                                          \
  X(set_dictionary_value)                                 \
  X(negate_value)                                         \
  X(set_access_flag)                                      \
  X(set_prototype)                                        \
  X(return_parameter_input)                               \
  X(return_parameter_input_identifier_value)              \
  X(collect_parameters)                                   \
  X(return_result)                                        \
  X(return_value_result)                                  \
  X(get_array_value_context)                              \
  X(get_array_value_context_reference)                    \
  X(new_instance)                                         \
  X(call_script_function_sub)                             \
  X(call_script_function_sub_reference)                   \
  X(call_script_function_reference)                       \
  X(delete_property_reference)                            \
  X(clone_object)

enum class Operation : std::uint8_t {
  none,  // "null", or a name that no row knows: performs nothing
#define TOVI_OPERATION_ENUM(name) name,
  TOVI_INTERPRETER_OPERATIONS(TOVI_OPERATION_ENUM)
#undef TOVI_OPERATION_ENUM
};

// Operation::none for "null" and for names without a row.
Operation operationNamed(std::string_view name);
std::string_view operationName(Operation operation);

// The operation of every interned operation id of a definition, index = documents::OperationId.
std::vector<Operation> operationTable(const documents::InterpretationDefinition& definition);

}  // namespace tovi::interpreter
