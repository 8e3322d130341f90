# The engine stays free of Qt: configuring fails when a file under engine/ includes a
# Qt header, and the test suite checks the same on every run.
set(QUILLORY_QT_INCLUDE_PATTERN "#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt)")

function(quillory_check_engine_qt_free engine_dir)
    file(GLOB_RECURSE sources "${engine_dir}/*.h" "${engine_dir}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" hits REGEX "${QUILLORY_QT_INCLUDE_PATTERN}")
        if(hits)
            message(FATAL_ERROR "engine/ must not use Qt: ${source} has ${hits}")
        endif()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    quillory_check_engine_qt_free("${ENGINE_DIR}")
else()
    quillory_check_engine_qt_free("${CMAKE_CURRENT_SOURCE_DIR}/engine")
endif()
