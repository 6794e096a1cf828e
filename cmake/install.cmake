# `cmake --install`: the game laid out like any Linux game. The program in games/, its sound files
# in share/games/stapelo, a desktop entry, icons in the hicolor theme (rendered at build time from
# the game's bricks), AppStream metadata and a manual page. Not for the Windows build, which is a zip.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

# One id names the desktop entry, the metadata and the icon.
set(STAPELO_APP_ID org.example.stapelo)
set(STAPELO_ICON_SIZES 16 22 24 32 48 64 128 256)

# An installed game runs from anywhere: it reads its sounds from the data folder compiled in and
# keeps its highscores per user under $XDG_DATA_HOME. Without this the game uses its working folder.
option(STAPELO_INSTALLED "Build the game to run installed: sounds from STAPELO_DATA_DIR, highscores per user" OFF)
set(STAPELO_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/games/stapelo")
if(STAPELO_INSTALLED)
  target_compile_definitions(stapelo_files PRIVATE "STAPELO_DATA_DIR=\"${STAPELO_DATA_DIR}\"" STAPELO_PER_USER_SCORES=1)
endif()

set(ICON_PATHS)
foreach(size ${STAPELO_ICON_SIZES})
  list(APPEND ICON_PATHS ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${STAPELO_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${ICON_PATHS}
  COMMAND render_icons ${CMAKE_BINARY_DIR}/icons ${STAPELO_APP_ID} ${STAPELO_ICON_SIZES}
  DEPENDS render_icons
  COMMENT "Rendering the game's icons")
add_custom_target(icons ALL DEPENDS ${ICON_PATHS})

# The manual page says where this build reads and writes: an installed game its data folder of this
# prefix and the player's own table, any other its working directory.
if(STAPELO_INSTALLED)
  set(STAPELO_MAN_FILES_PAGE data/stapelo.6.files-installed.in)
else()
  set(STAPELO_MAN_FILES_PAGE data/stapelo.6.files-working-directory.in)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${STAPELO_MAN_FILES_PAGE})
file(READ ${STAPELO_MAN_FILES_PAGE} STAPELO_MAN_FILES)
string(CONFIGURE "${STAPELO_MAN_FILES}" STAPELO_MAN_FILES @ONLY)
string(STRIP "${STAPELO_MAN_FILES}" STAPELO_MAN_FILES)
configure_file(data/stapelo.6.in ${CMAKE_BINARY_DIR}/stapelo.6 @ONLY)

install(TARGETS stapelo RUNTIME DESTINATION games)
install(FILES ${SOUND_PATHS} DESTINATION ${CMAKE_INSTALL_DATADIR}/games/stapelo)
install(FILES data/${STAPELO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${STAPELO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/stapelo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${STAPELO_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${STAPELO_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

if(BUILD_TESTING)
  add_test(NAME install_layout COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_layout.sh ${CMAKE_BINARY_DIR})
endif()
