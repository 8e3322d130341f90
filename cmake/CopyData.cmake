# Places the delivered data in a program folder. With ONLY_MISSING, a file is copied only
# when the folder lacks it (the folder `make run` uses, where the person's changes stay);
# otherwise also when its source is newer (the build folder the tests copy), except
# qlr.ini, which is only ever copied when missing.
file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(relative IN LISTS files)
    set(from "${SOURCE}/${relative}")
    set(to "${DESTINATION}/${relative}")
    if(EXISTS "${to}" AND (ONLY_MISSING OR relative STREQUAL "qlr.ini" OR NOT "${from}" IS_NEWER_THAN "${to}"))
        continue()
    endif()
    get_filename_component(folder "${to}" DIRECTORY)
    file(COPY "${from}" DESTINATION "${folder}")
endforeach()
