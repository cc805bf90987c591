# Stored layouts are compiled into the library that holds their form or data module.
#
#   tavrin_embed_layout(<target> <file.layout> <CSymbol>)
#
# adds a generated source to <target> that defines, and a header <CSymbol>.h (on the target's
# include path) that declares
#
#   extern const char <CSymbol>[];              the file's bytes, followed by a NUL
#   extern const std::size_t <CSymbol>Size;     their number, without the NUL
#   constexpr char <CSymbol>File[];             the layout's file name, for messages
#
# Both are regenerated whenever the layout changes. Every byte is written as an escape,
# so quotes, backslashes, line ends and bytes above 127 arrive unchanged.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P EmbedLayout.cmake) it writes
# that source and, beside it, the header.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT OR NOT DEFINED SYMBOL)
    message(FATAL_ERROR "EmbedLayout.cmake needs INPUT, OUTPUT and SYMBOL")
  endif()
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  if(size EQUAL 0)
    set(body "  \"\"")
  else()
    # Sixteen bytes a line (CMake's expressions have no {n}: spell the 32 digits out).
    string(REPEAT "[0-9a-f]" 32 line_pattern)
    string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "\n$" "" hex "${hex}")
    # Each byte its own literal, so no escape runs into the digit after it.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\"\\\\x\\1\"" body "${hex}")
    string(REPLACE "\n" "\n  " body "  ${body}")
  endif()
  get_filename_component(input_name "${INPUT}" NAME)
  get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
  set(header "${output_dir}/${SYMBOL}.h")
  set(generated "// Generated from ${input_name} by cmake/EmbedLayout.cmake; edit the layout instead.\n")
  file(WRITE "${header}.tmp"
    "${generated}"
    "#pragma once\n\n"
    "#include <cstddef>\n\n"
    "extern const char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}Size;\n"
    "constexpr char ${SYMBOL}File[] = \"${input_name}\";\n")
  file(WRITE "${OUTPUT}.tmp"
    "${generated}"
    "#include \"${SYMBOL}.h\"\n\n"
    "const char ${SYMBOL}[] =\n${body};\n"
    "const std::size_t ${SYMBOL}Size = ${size};\n")
  foreach(file "${header}" "${OUTPUT}")
    file(COPY_FILE "${file}.tmp" "${file}" ONLY_IF_DIFFERENT)
    file(REMOVE "${file}.tmp")
  endforeach()
  return()
endif()

set(TAVRIN_EMBED_LAYOUT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(tavrin_embed_layout target layout symbol)
  get_filename_component(layout "${layout}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT symbol MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "tavrin_embed_layout: '${symbol}' is not a C++ name")
  endif()
  if(NOT EXISTS "${layout}")
    message(FATAL_ERROR "tavrin_embed_layout: ${layout} does not exist")
  endif()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/layouts/${symbol}.cpp")
  set(header "${CMAKE_CURRENT_BINARY_DIR}/layouts/${symbol}.h")
  add_custom_command(
    OUTPUT "${output}" "${header}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${layout} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${TAVRIN_EMBED_LAYOUT_SCRIPT}
    DEPENDS "${layout}" "${TAVRIN_EMBED_LAYOUT_SCRIPT}"
    COMMENT "Embedding ${symbol} from ${layout}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}" "${header}")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/layouts")
endfunction()
