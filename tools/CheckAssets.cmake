# Regenerates the font, logo and skin into a scratch folder and compares them with the files
# committed under resources/, so a generator change cannot ship without its output.
#   cmake -DSKIN=<pallastra_skin> -DSOURCE=<repository> -DOUT=<scratch folder> -P CheckAssets.cmake

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

execute_process(COMMAND /usr/bin/python3 "${SOURCE}/tools/font/make_font.py" "${OUT}/PressStart2P-Regular.ttf"
    RESULT_VARIABLE font_result OUTPUT_QUIET)
execute_process(COMMAND /usr/bin/python3 "${SOURCE}/tools/logo/make_logo.py" "${OUT}/bwk_logo.svg"
    RESULT_VARIABLE logo_result OUTPUT_QUIET)
execute_process(COMMAND "${SKIN}" "${OUT}" RESULT_VARIABLE skin_result OUTPUT_QUIET)
if(NOT font_result EQUAL 0 OR NOT logo_result EQUAL 0 OR NOT skin_result EQUAL 0)
    message(FATAL_ERROR "a generator failed (font ${font_result}, logo ${logo_result}, skin ${skin_result})")
endif()

file(GLOB generated RELATIVE "${OUT}" "${OUT}/*")
set(stale "")
foreach(name IN LISTS generated)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${SOURCE}/resources/${name}"
        RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        list(APPEND stale "${name}")
    endif()
endforeach()

if(stale)
    message(FATAL_ERROR "resources/ differs from its generators for: ${stale}\n"
                        "Regenerate with: cmake --build <build> --target pallastra_assets")
endif()
list(LENGTH generated count)
message(STATUS "all ${count} generated assets match resources/")
