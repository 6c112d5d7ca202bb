# lmt_warnings: the project's own warning flags, linked PRIVATE into every target built from
# this repository's sources (the libraries, the plug-in, the tests, the tools, the stand-in
# unit and the benchmarks; never into lmt_juce, whose sources are JUCE's), on top of the JUCE
# recommended warnings that lmt_juce passes on.
#
# Any warning in our own code is an error, the tests' included: a warning that is let stand
# hides the next one in a log nobody reads. -Wshadow is added to JUCE's set: a declaration
# that shadows another (a parameter named like a member, a lambda parameter named like one
# of the enclosing function's) compiles, reads as one thing and means another.
#
# One warning stays a warning: GCC 12 reports -Wdangling-pointer from inside JUCE's
# ListenerList wherever it is inlined (a false report on JUCE's own iterator; see
# PLATFORM.md), and that may be in one of our files.
#
# -DLMT_WARNINGS_ARE_ERRORS=OFF turns them back into warnings, e.g. to build a branch not yet
# cleaned or with another compiler.
include(CheckCXXCompilerFlag)

option(LMT_WARNINGS_ARE_ERRORS "Treat warnings in the project's own code (tests included) as errors" ON)

check_cxx_compiler_flag(-Wdangling-pointer LMT_HAVE_DANGLING_POINTER_WARNING)

add_library(lmt_warnings INTERFACE)

set(lmt_gnu_or_clang "$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>")
set(lmt_as_errors "$<AND:$<BOOL:${LMT_WARNINGS_ARE_ERRORS}>,${lmt_gnu_or_clang}>")

target_compile_options(lmt_warnings INTERFACE
    $<${lmt_gnu_or_clang}:-Wshadow>
    $<${lmt_as_errors}:-Werror>)

if(LMT_HAVE_DANGLING_POINTER_WARNING)
    target_compile_options(lmt_warnings INTERFACE $<${lmt_as_errors}:-Wno-error=dangling-pointer>)
endif()
