# lmt_warnings: the project's own warning flags, linked PRIVATE into every target built from
# this repository's sources (never into lmt_juce, whose sources are JUCE's), on top of the
# JUCE recommended warnings that lmt_juce passes on.
#
# A declaration that shadows another (a parameter named like a member, a lambda parameter
# named like one of the enclosing function's) is an error in our code: it compiles, reads
# as one thing and means another. JUCE's headers, as this project includes them, raise none.
# -DLMT_SHADOW_IS_ERROR=OFF turns it back into a warning, e.g. to build a branch not yet
# cleaned.
option(LMT_SHADOW_IS_ERROR "Treat -Wshadow warnings in the project's own code as errors" ON)

add_library(lmt_warnings INTERFACE)

target_compile_options(lmt_warnings INTERFACE
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wshadow>
    $<$<AND:$<BOOL:${LMT_SHADOW_IS_ERROR}>,$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>>:-Werror=shadow>)
