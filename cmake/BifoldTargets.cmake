# Shared settings for Bifold's own targets.

if(BIFOLD_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

function(bifold_target_settings target)
    target_compile_definitions(${target} PRIVATE
        QT_NO_KEYWORDS
        QT_NO_CAST_FROM_ASCII
        QT_NO_URL_CAST_FROM_STRING
        QT_NO_FOREACH
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(BIFOLD_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# bifold_module(NAME DIRECTORY dir... LIBRARIES lib...)
# A static library made of every source file in the given folders (not recursive), so
# adding a file to a module needs no edit of the build files.
function(bifold_module name)
    cmake_parse_arguments(ARG "" "" "DIRECTORIES;LIBRARIES;PUBLIC_INCLUDES" ${ARGN})
    set(sources)
    foreach(directory IN LISTS ARG_DIRECTORIES)
        file(GLOB found CONFIGURE_DEPENDS
            ${directory}/*.cpp ${directory}/*.h ${directory}/*.qrc)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        # A module whose folders hold no code yet still carries its dependencies.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_LIBRARIES})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    bifold_target_settings(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES})
endfunction()

# bifold_test_suite(NAME DIRECTORY dir LIBRARIES lib... [MAIN lib] [PROPERTIES name value...])
# One test executable from every .cpp in the folder; each test case runs in its own
# process under CTest, so a test that changes HOME or XDG_* variables cannot leak. Every file
# includes the GoogleTest printers first, so a value prints alike in all of them.
function(bifold_test_suite name)
    cmake_parse_arguments(ARG "" "DIRECTORY;MAIN" "LIBRARIES;PROPERTIES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp ${ARG_DIRECTORY}/*.h)
    if(NOT sources)
        return()
    endif()
    if(NOT ARG_MAIN)
        set(ARG_MAIN BifoldTestMain)
    endif()
    add_executable(${name} ${sources})
    bifold_target_settings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} ${ARG_MAIN} GTest::gmock)
    target_compile_options(${name} PRIVATE
        -include ${PROJECT_SOURCE_DIR}/tests/TestSupport/Printers.h)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()
