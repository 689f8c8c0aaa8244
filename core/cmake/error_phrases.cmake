# The error-phrase table of the fallback rule, generated from the list the interface reads too.
set(ERROR_PHRASES_JSON ${CMAKE_CURRENT_LIST_DIR}/../../shared-data/error_phrases.json)
set(ERROR_PHRASES_INC ${CMAKE_CURRENT_BINARY_DIR}/generated/engine/error_phrases.inc)
add_custom_command(
  OUTPUT ${ERROR_PHRASES_INC}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${ERROR_PHRASES_JSON} -DOUTPUT=${ERROR_PHRASES_INC}
          -P ${CMAKE_CURRENT_LIST_DIR}/generate_error_phrases.cmake
  DEPENDS ${ERROR_PHRASES_JSON} ${CMAKE_CURRENT_LIST_DIR}/generate_error_phrases.cmake
  COMMENT "Generating the error-phrase table"
  VERBATIM)
target_sources(tessary_core PRIVATE ${ERROR_PHRASES_INC})
target_include_directories(tessary_core PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
