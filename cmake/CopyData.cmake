# Places the delivered data beside the program. A file is copied when it is missing or
# its source is newer, so companion files and settings the program wrote in the build
# folder survive rebuilds; qlr.ini is only ever copied when missing.
file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(relative IN LISTS files)
    set(from "${SOURCE}/${relative}")
    set(to "${DESTINATION}/${relative}")
    if(relative STREQUAL "qlr.ini" AND EXISTS "${to}")
        continue()
    endif()
    if(NOT EXISTS "${to}" OR "${from}" IS_NEWER_THAN "${to}")
        get_filename_component(folder "${to}" DIRECTORY)
        file(COPY "${from}" DESTINATION "${folder}")
    endif()
endforeach()
