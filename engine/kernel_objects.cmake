# Joins the objects of one level's kernel copy (OBJECTS) into OUTPUT, and
# gives the code of inline functions and template instances defined there
# the suffix .LEVEL: the linker keeps one copy of each such name for the
# whole program, and a copy compiled for a wide level must never be the one
# the baseline code calls. That code is the weak functions and the groups
# the linker picks one of by name; data (weak objects, the statics of inline
# functions) keeps its name and stays one for the whole program.
execute_process(COMMAND ${LINKER} -r -o ${OUTPUT}.joined ${OBJECTS} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} --defined-only ${OUTPUT}.joined OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${READELF} -gW ${OUTPUT}.joined OUTPUT_VARIABLE groups COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[0-9a-f]* [Vu] [^\n]+" data "${symbols}")
list(TRANSFORM data REPLACE "^[0-9a-f]* [Vu] " "")
string(REGEX MATCHALL "[0-9a-f]* W [^\n]+" code "${symbols}")
list(TRANSFORM code REPLACE "^[0-9a-f]* W " "")
string(REGEX MATCHALL "COMDAT group section [^\n]*\\] contains" signatures "${groups}")
list(TRANSFORM signatures REPLACE "^.*\\[([^]]+)\\] contains$" "\\1")
if(data)
  list(REMOVE_ITEM signatures ${data})
endif()
list(APPEND code ${signatures})
list(REMOVE_DUPLICATES code)
list(TRANSFORM code REPLACE "^(.+)$" "\\1 \\1.${LEVEL}")
list(JOIN code "\n" renames)
file(WRITE ${OUTPUT}.renames "${renames}\n")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${OUTPUT}.renames ${OUTPUT}.joined ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT}.joined)
