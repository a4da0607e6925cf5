# Warning flags for the instrument's own targets. JUCE's recommended set is
# what its own module sources compile cleanly under; -Wshadow and
# -Wnon-virtual-dtor are added for our code.
add_library(dunmere_warnings INTERFACE)
target_link_libraries(dunmere_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(dunmere_warnings INTERFACE -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
