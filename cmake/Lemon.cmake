# The LALR(1) parser generator lemon, for the engine's grammars.
#
#   lemon_grammar(<target> <grammar.y>)
#
# turns the grammar into a parser that is compiled as C++ into <target>.
# The parser's header (lemon's terminal codes) lands in the build tree on
# <target>'s private include path, so sources of the target include it by its
# plain name.  lemon's parser template lempar.c is found where lemon is
# installed: Debian keeps it in /usr/share/lemon, a build of lemon's own keeps
# it next to the program.
include_guard(GLOBAL)

find_program(LEMON_PROGRAM lemon REQUIRED)
get_filename_component(_lemon_program_dir "${LEMON_PROGRAM}" REALPATH)
get_filename_component(_lemon_program_dir "${_lemon_program_dir}" DIRECTORY)
find_file(LEMON_TEMPLATE lempar.c
  HINTS "${_lemon_program_dir}" "${_lemon_program_dir}/../share/lemon"
  PATHS /usr/share/lemon /usr/local/share/lemon
  REQUIRED)

function(lemon_grammar target grammar)
  get_filename_component(grammar "${grammar}" ABSOLUTE)
  get_filename_component(stem "${grammar}" NAME_WE)
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/lemon")
  # lemon writes next to its input, so it works on a copy in the build tree.
  add_custom_command(
    OUTPUT "${outdir}/${stem}.c" "${outdir}/${stem}.h"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${outdir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${grammar}" "${outdir}/${stem}.y"
    COMMAND "${LEMON_PROGRAM}" -q "-T${LEMON_TEMPLATE}" "${outdir}/${stem}.y"
    DEPENDS "${grammar}" "${LEMON_TEMPLATE}"
    COMMENT "lemon ${stem}.y")
  set_source_files_properties("${outdir}/${stem}.c" PROPERTIES LANGUAGE CXX)
  target_sources(${target} PRIVATE "${outdir}/${stem}.c")
  target_include_directories(${target} PRIVATE "${outdir}")
endfunction()
