# Build-time constants: every generated source lands in ${QUORLINTH_GEN_DIR}.
set(QUORLINTH_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${QUORLINTH_GEN_DIR})

# embed_text(<output.cpp> <namespace> <symbol> <input>): a text file as a std::string_view constant.
function(embed_text output namespace symbol input)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/embed_text.py
            --namespace ${namespace} --symbol ${symbol} --input ${input} --output ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/embed_text.py ${input}
    VERBATIM)
endfunction()
