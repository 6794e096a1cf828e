# Finishes the browser page after its link: writes into index.html the sizes of what the title
# needs, which its progress bar counts against (web/shell.html); names the service worker
# (web_offline.cmake); and writes compressed copies (.gz, .br) beside the files that compress, for
# servers that send those as they are. The sound files are compressed already.
#   cmake -DPAGE=build-web -DTEMPLATE=web/sw.js -P cmake/web_page.cmake
set(TITLE_NEEDS index.js index.wasm snd0.snd snd1.snd snd2.snd)
set(sizes "")
foreach(file ${TITLE_NEEDS})
  file(SIZE ${PAGE}/${file} size)
  list(APPEND sizes "'${file}': ${size}")
endforeach()
list(JOIN sizes ", " sizes)
file(READ ${PAGE}/index.html page)
string(REGEX REPLACE "var stapeloBytes = {[^}]*};" "var stapeloBytes = { ${sizes} };" sized "${page}")
if(NOT sized MATCHES "var stapeloBytes = { ${sizes} };")
  message(FATAL_ERROR "${PAGE}/index.html has no line 'var stapeloBytes = { ... };' for the sizes")
endif()
if(NOT sized STREQUAL page)
  file(WRITE ${PAGE}/index.html "${sized}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/web_offline.cmake)

find_program(GZIP gzip REQUIRED)
find_program(BROTLI brotli REQUIRED)
foreach(file index.html index.js index.wasm sw.js manifest.webmanifest)
  file(SIZE ${PAGE}/${file} size)
  execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE}/${file} OUTPUT_FILE ${PAGE}/${file}.gz COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${BROTLI} -q 11 -c ${PAGE}/${file} OUTPUT_FILE ${PAGE}/${file}.br COMMAND_ERROR_IS_FATAL ANY)
  foreach(copy ${PAGE}/${file}.gz ${PAGE}/${file}.br)
    file(SIZE ${copy} compressed)
    if(NOT compressed LESS size)
      file(REMOVE ${copy})
    endif()
  endforeach()
endforeach()
