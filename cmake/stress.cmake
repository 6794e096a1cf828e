# The soak: the robot plays 200 whole visits (an hour of them on the title screen) on the headless
# backend and checks the game's rules throughout. A longer one: build/robot --games 5000 --seed N
if(BUILD_TESTING AND TARGET robot)
  # About a minute on two cores, two or three on a slow one. Under the sanitizers drawing costs
  # some fifteen times as much, so the steered games there are shorter; the time-out leaves room
  # for a slow machine under them.
  set(SOAK_PIECES 150)
  if(STAPELO_SANITIZE)
    set(SOAK_PIECES 50)
  endif()
  add_test(NAME soak.robot COMMAND robot --games 200 --seed 1 --title-hours 1 --pieces ${SOAK_PIECES})
  set_tests_properties(soak.robot PROPERTIES TIMEOUT 2400 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endif()

# Fuzz targets, for a clang build of their own (scripts/test-fuzz.sh).
option(STAPELO_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
if(STAPELO_FUZZ)
  add_subdirectory(fuzz)
endif()
