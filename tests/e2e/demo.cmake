# SPDX-License-Identifier: MIT
# End-to-end tests of the demo program itself under Xvfb and openbox: the
# window, closing it, clicks, the pointer, the keyboard, the pulse window,
# the desktop's settings (and clients that name windows that are no settings
# manager as one) and the ways the program ends early. The scripts drive it with xdotool and read
# what it shows from screenshots, compared with the skin strips by a helper.
#
# Besides the real program, the tests use four builds of it:
#   e2e-demo-slow     animations ticking every 200 ms instead of 10, so that
#                     single steps of a pulse can be looked at;
#   e2e-demo-damaged  a stored form cut short, so that reading it fails;
#   e2e-demo-throw    a start-up that throws something not derived from the
#                     library's exception class;
#   e2e-demo-plain    the stored form without the strips' density sets.
set(NIMBO_E2E_DEMO_SOURCES
    ${PROJECT_SOURCE_DIR}/demo/main.cpp
    ${PROJECT_SOURCE_DIR}/demo/Program.cpp
    ${PROJECT_SOURCE_DIR}/demo/Unit1.cpp)

add_executable(e2e-demo-glyph ${CMAKE_CURRENT_SOURCE_DIR}/DemoGlyph.cpp)
target_link_libraries(e2e-demo-glyph PRIVATE platform_gfx)

# The control is compiled into the program here, not taken from its library,
# so that it sees the definition.
file(GLOB NIMBO_E2E_CONTROL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/controls/*.cpp)
add_executable(e2e-demo-slow ${NIMBO_E2E_DEMO_SOURCES} ${NIMBO_E2E_CONTROL_SOURCES})
target_compile_definitions(e2e-demo-slow PRIVATE NIMBO_ANIMATION_INTERVAL_MS=200)
target_link_libraries(e2e-demo-slow PRIVATE vcl backend_x11)
nimbo_add_demo_resources(e2e-demo-slow)

add_executable(e2e-demo-throw ${NIMBO_E2E_DEMO_SOURCES})
target_compile_definitions(e2e-demo-throw PRIVATE NIMBO_DEMO_THROW_AT_STARTUP)
target_link_libraries(e2e-demo-throw PRIVATE controls backend_x11)
nimbo_add_demo_resources(e2e-demo-throw)

# The whole form but its last 40 bytes: every child has been made, and the
# form's window already exists (a disabled control paints while it is read),
# when the reader runs out of data.
set(NIMBO_E2E_DAMAGED_FORM ${CMAKE_CURRENT_BINARY_DIR}/resources/e2e-demo-damaged-form.bin)
add_custom_command(OUTPUT ${NIMBO_E2E_DAMAGED_FORM}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/resources
    COMMAND formconv ${NIMBO_DEMO_DIR}/Unit1.dfm ${NIMBO_E2E_DAMAGED_FORM}.whole
    COMMAND sh -c "head -c -40 \"$0\" > \"$1\"" ${NIMBO_E2E_DAMAGED_FORM}.whole ${NIMBO_E2E_DAMAGED_FORM}
    DEPENDS ${NIMBO_DEMO_DIR}/Unit1.dfm formconv
    COMMENT "Cutting the demo's stored form short"
    VERBATIM)
add_executable(e2e-demo-damaged ${PROJECT_SOURCE_DIR}/demo/main.cpp)
target_link_libraries(e2e-demo-damaged PRIVATE demo_form backend_x11)
nimbo_add_resource(e2e-demo-damaged NAME TFORM1 TYPE "#10" FILE ${NIMBO_E2E_DAMAGED_FORM}
    DEPENDS ${NIMBO_E2E_DAMAGED_FORM})
nimbo_add_icon_resource(e2e-demo-damaged NAME MAINICON FILE ${NIMBO_DEMO_DIR}/MainIcon.ico)

# The demo with its strips' density sets taken out of the form, as a reader
# that knows only the pictures sees them: strips with their 96-dpi pictures
# alone, as a user's own skins are, which denser screens enlarge.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(NIMBO_E2E_PLAIN_FORM ${CMAKE_CURRENT_BINARY_DIR}/resources/e2e-demo-plain-form.bin)
add_custom_command(OUTPUT ${NIMBO_E2E_PLAIN_FORM}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/resources
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/plain-form.py ${NIMBO_DEMO_DIR}/Unit1.dfm
        ${NIMBO_E2E_PLAIN_FORM}.dfm
    COMMAND formconv ${NIMBO_E2E_PLAIN_FORM}.dfm ${NIMBO_E2E_PLAIN_FORM}
    DEPENDS ${NIMBO_DEMO_DIR}/Unit1.dfm ${CMAKE_CURRENT_SOURCE_DIR}/plain-form.py formconv
    COMMENT "Taking the density sets out of the demo's stored form"
    VERBATIM)
add_executable(e2e-demo-plain ${PROJECT_SOURCE_DIR}/demo/main.cpp)
target_link_libraries(e2e-demo-plain PRIVATE demo_form backend_x11)
nimbo_add_resource(e2e-demo-plain NAME TFORM1 TYPE "#10" FILE ${NIMBO_E2E_PLAIN_FORM}
    DEPENDS ${NIMBO_E2E_PLAIN_FORM})
nimbo_add_icon_resource(e2e-demo-plain NAME MAINICON FILE ${NIMBO_DEMO_DIR}/MainIcon.ico)

# A client that names any window as the owner of the desktop settings
# selection, as any client of a display can.
add_executable(e2e-x11-settings-owner ${CMAKE_CURRENT_SOURCE_DIR}/X11SettingsOwner.cpp)
pkg_check_modules(XCB_FOR_SETTINGS_OWNER REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(e2e-x11-settings-owner PRIVATE PkgConfig::XCB_FOR_SETTINGS_OWNER)

add_custom_target(e2e-demo-programs
    DEPENDS nimbo-demo e2e-demo-glyph e2e-demo-slow e2e-demo-throw e2e-demo-damaged e2e-demo-plain e2e-x11-probe
        e2e-x11-settings-owner)

# Every script gets the same arguments: the programs, then the skin folder.
foreach(script window close click pointer keyboard pulse exit desktop settings-owner density)
    add_test(NAME e2e-demo-${script}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/demo-${script}.sh
            $<TARGET_FILE_DIR:nimbo-demo> ${NIMBO_DEMO_DIR}/skins)
    set_tests_properties(e2e-demo-${script} PROPERTIES LABELS e2e TIMEOUT 120)
endforeach()
