# Writes the browser page's service worker (web/sw.js) beside the page, named after a hash of the
# files it keeps: a build that changes any of them is a new worker, which browsers fetch anew.
#   cmake -DPAGE=build-web -DTEMPLATE=web/sw.js -P cmake/web_offline.cmake
set(KEPT index.html index.js index.wasm snd0.snd snd1.snd snd2.snd main.snd game.snd manifest.webmanifest
  icon-192.png icon-512.png)
set(hashes "")
foreach(file ${KEPT})
  file(SHA256 ${PAGE}/${file} hash)
  string(APPEND hashes "${hash} ${file}\n")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING ${all} 0 16 STAPELO_WEB_VERSION)
configure_file(${TEMPLATE} ${PAGE}/sw.js @ONLY)
