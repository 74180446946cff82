# The GUI test fixture, shared by every test folder that needs a display:
#
#   vesk_gui_test_main   a static library with main(): a wxApp is started,
#                        image handlers are registered, toolkit assertions
#                        become test failures, then GoogleTest runs;
#   morphodrill_gui_test(target [NAME name] [SCALE factor] [SHUFFLED]
#                        [ARGS ...])
#                        one CTest entry (named after the target unless
#                        NAME says) that runs the program with the ARGS
#                        under xvfb-run (1280x1024x24 at 96 dpi) with GDK
#                        on X11 at scale 1 (or SCALE), classic scroll bars
#                        that take room, LC_ALL=C.UTF-8 and a private
#                        fontconfig file that knows only the pinned Debian
#                        fonts; SHUFFLED runs its tests in a shuffled order
#                        and labels the entry "whole" (whole.cmake).
#
# Include it with include(${CMAKE_CURRENT_SOURCE_DIR}/../support/gui.cmake).

# Set in every including folder, since morphodrill_gui_test reads them
# there; the rest is done once.
set(VESK_GUI_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VESK_GUI_FONT_DIR ${CMAKE_BINARY_DIR}/test-fonts)
include_guard(GLOBAL)

# The fonts the tests may see: fonts-liberation2 (which stands in for
# "Arial"), fonts-dejavu-core (with Arabic), fonts-open-sans,
# fonts-lohit-deva (Devanagari) and fonts-droid-fallback (Han and kana,
# which the others lack), linked into one folder.
file(GLOB vesk_fonts
  /usr/share/fonts/truetype/liberation2/*.ttf
  /usr/share/fonts/truetype/open-sans/*.ttf)
list(APPEND vesk_fonts /usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf
                       /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
foreach(face DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold
             DejaVuSerif DejaVuSerif-Bold)
  list(APPEND vesk_fonts /usr/share/fonts/truetype/dejavu/${face}.ttf)
endforeach()
file(MAKE_DIRECTORY ${VESK_GUI_FONT_DIR}/files ${VESK_GUI_FONT_DIR}/cache)
foreach(font ${vesk_fonts})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "Test font missing: ${font} (scripts/test installs it)")
  endif()
  get_filename_component(name ${font} NAME)
  file(CREATE_LINK ${font} ${VESK_GUI_FONT_DIR}/files/${name} SYMBOLIC)
endforeach()
configure_file(${VESK_GUI_SUPPORT_DIR}/fonts.conf.in ${VESK_GUI_FONT_DIR}/fonts.conf @ONLY)

if(NOT TARGET vesk_gui_test_main)
  add_library(vesk_gui_test_main STATIC ${VESK_GUI_SUPPORT_DIR}/gui_test_main.cpp
                                        ${VESK_GUI_SUPPORT_DIR}/gui_test.cpp)
  morphodrill_warnings(vesk_gui_test_main)
  target_include_directories(vesk_gui_test_main PUBLIC ${VESK_GUI_SUPPORT_DIR})
  target_link_libraries(vesk_gui_test_main PUBLIC vesk_wx_core GTest::gtest)
endif()

find_program(XVFB_RUN xvfb-run REQUIRED)

function(morphodrill_gui_test target)
  cmake_parse_arguments(ARG "SHUFFLED" "NAME;SCALE" "ARGS" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()
  if(NOT ARG_SCALE)
    set(ARG_SCALE 1)
  endif()
  set(launcher)
  if(ARG_SHUFFLED)
    set(launcher sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_shuffled.sh ${ARG_NAME})
  endif()
  add_test(NAME ${ARG_NAME}
    COMMAND ${launcher} ${CMAKE_COMMAND} -E env
      GDK_BACKEND=x11 GDK_SCALE=${ARG_SCALE} GDK_DPI_SCALE=1 LC_ALL=C.UTF-8
      FONTCONFIG_FILE=${VESK_GUI_FONT_DIR}/fonts.conf
      NO_AT_BRIDGE=1 GTK_THEME=Adwaita GTK_OVERLAY_SCROLLING=0
      LSAN_OPTIONS=suppressions=${VESK_GUI_SUPPORT_DIR}/lsan.supp:print_suppressions=0
      ${XVFB_RUN} -a -s "-screen 0 1280x1024x24 -dpi 96"
      $<TARGET_FILE:${target}> ${ARG_ARGS})
  if(ARG_SHUFFLED)
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS whole)
  endif()
endfunction()
