# Reads the IDENTITY file into DUNMERE_<KEY> variables. Each line is
# KEY="value" (the shell form the scripts source); blank lines and comments
# are skipped, anything else stops the configuration.
function(dunmere_read_identity file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(STRINGS "${file}" lines)
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*(#.*)?$")
            continue()
        endif()
        if(NOT line MATCHES "^([A-Z0-9_]+)=\"([^\"$`\\\\]*)\"$")
            message(FATAL_ERROR "${file}: cannot read the line '${line}'")
        endif()
        set(DUNMERE_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    endforeach()
endfunction()
