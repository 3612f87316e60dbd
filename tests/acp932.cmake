# Runs a test program again with the double-byte ANSI code page 932, where
# the second byte of a character can be 0x5C, the backslash. Wine takes the
# code page from the locale's name (LC_ALL), and it can only name files in
# that code page when the C library knows the locale too, so the build makes
# a ja_JP.UTF-8 locale of its own (LOCPATH; Debian's "locales" package has
# its sources). Tests that only mean something there skip themselves when
# GetACP() != 932.
include_guard(GLOBAL)

find_program(SATTUNER_LOCALEDEF localedef REQUIRED)
set(SATTUNER_ACP932_LOCPATH ${CMAKE_BINARY_DIR}/locale)

# sattuner_make_locale(TARGET LOCALE PURPOSE) builds LOCALE (e.g. ja_JP) as
# LOCALE.UTF-8 under the build's own LOCPATH, as target TARGET.
function(sattuner_make_locale target locale purpose)
    set(made ${SATTUNER_ACP932_LOCPATH}/${locale}.UTF-8/LC_CTYPE)
    add_custom_command(
        OUTPUT ${made}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${SATTUNER_ACP932_LOCPATH}
        COMMAND ${SATTUNER_LOCALEDEF} -i ${locale} -f UTF-8 ${SATTUNER_ACP932_LOCPATH}/${locale}.UTF-8
        COMMENT "Making the ${locale}.UTF-8 locale for the ${purpose} runs"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${made})
endfunction()
sattuner_make_locale(acp932_locale ja_JP "code page 932")

# The ENVIRONMENT entries that put a Wine program under ACP 932, for tests
# registered by hand; add a dependency on acp932_locale to such a program.
set(SATTUNER_ACP932_ENVIRONMENT "LC_ALL=ja_JP.UTF-8" "LOCPATH=${SATTUNER_ACP932_LOCPATH}")

# sattuner_add_acp932_test(TARGET [NAME name] [ARGS args...])
#   registers "<name>" (default "<TARGET>_acp932"): TARGET run under ACP 932.
function(sattuner_add_acp932_test target)
    cmake_parse_arguments(PARSE_ARGV 1 acp "" "NAME" "ARGS")
    if(NOT acp_NAME)
        set(acp_NAME ${target}_acp932)
    endif()
    add_test(NAME ${acp_NAME} COMMAND ${target} ${acp_ARGS})
    set_tests_properties(${acp_NAME} PROPERTIES ENVIRONMENT "${SATTUNER_ACP932_ENVIRONMENT}")
    add_dependencies(${target} acp932_locale)
endfunction()

# The same for UTF-8 as the ANSI code page (65001): Wine gives it to a
# locale that has no ANSI code page of its own, such as hi_IN.
sattuner_make_locale(acp65001_locale hi_IN "UTF-8 code page")

# sattuner_add_acp65001_test(TARGET) registers "<TARGET>_acp65001".
function(sattuner_add_acp65001_test target)
    add_test(NAME ${target}_acp65001 COMMAND ${target})
    set_tests_properties(${target}_acp65001 PROPERTIES ENVIRONMENT
        "LC_ALL=hi_IN.UTF-8;LOCPATH=${SATTUNER_ACP932_LOCPATH};SATTUNER_EXPECT_ACP=65001")
    add_dependencies(${target} acp65001_locale)
endfunction()
