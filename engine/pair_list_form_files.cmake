# The pair list's loops are compiled one form of the pairs' formula to a file
# (interactions/pair_list_forms.h), so that no one file of them takes minutes
# to compile: each slot's own form (0), the analytic forms of the list in
# interactions/pair_forms/pair_forms.h (1 .. N, in its order) and the tables
# (N + 1). The files are made here from that list, into the build folder:
# a form added to the list gets its file without a line here. Sets
# ZURO_PAIR_LIST_FORM_FILES to them; the engine, the fuzzers' and the
# ThreadSanitizer builds include this.
set(forms_header ${CMAKE_CURRENT_LIST_DIR}/interactions/pair_forms/pair_forms.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${forms_header})
file(READ ${forms_header} forms_text)
string(REGEX MATCH "using ANALYTIC_PAIR_FORMS =[ \t\r\n]*std::tuple<([^>]*)>;" forms_list "${forms_text}")
if(NOT forms_list)
  message(FATAL_ERROR "${forms_header}: no list `using ANALYTIC_PAIR_FORMS = std::tuple<...>;`")
endif()
string(REGEX REPLACE "[ \t\r\n]" "" forms_list "${CMAKE_MATCH_1}")
string(REPLACE "," ";" forms_list "${forms_list}")
list(LENGTH forms_list forms_count)
# (The file of the tables checks that it is the last form, FORM_TABLE.)
math(EXPR forms_last "${forms_count} + 1")
set(ZURO_PAIR_LIST_FORM_FILES "")
foreach(form RANGE 0 ${forms_last})
  set(form_file ${CMAKE_CURRENT_BINARY_DIR}/pair_list_forms/pair_list_form_${form}.cpp)
  file(CONFIGURE OUTPUT ${form_file} CONTENT
"// The pair list's loops of the form numbered ${form}, made by engine/pair_list_form_files.cmake.
#include \"interactions/pair_list_form_loops.h\"

ZURO_PAIR_LIST_FORM_FILE(${form}, ${forms_last})
")
  list(APPEND ZURO_PAIR_LIST_FORM_FILES ${form_file})
endforeach()
