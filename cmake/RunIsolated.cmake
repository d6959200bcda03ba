# Runs one test executable (with TEST_ARGS) with fresh temporary HOME/XDG folders and the offscreen platform.
string(RANDOM LENGTH 10 suffix)
set(root "$ENV{TMPDIR}")
if(NOT root)
    set(root "/tmp")
endif()
set(tmp "${root}/movexa-test-${suffix}")
file(MAKE_DIRECTORY "${tmp}/home" "${tmp}/config" "${tmp}/cache" "${tmp}/runtime")
file(CHMOD "${tmp}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{HOME} "${tmp}/home")
set(ENV{XDG_CONFIG_HOME} "${tmp}/config")
set(ENV{XDG_CACHE_HOME} "${tmp}/cache")
set(ENV{XDG_RUNTIME_DIR} "${tmp}/runtime")
set(ENV{QT_QPA_PLATFORM} "offscreen")
# Password hashes of tests take few iterations; the count is a setting, and this is theirs.
file(WRITE "${tmp}/config/Tervolt/Movexa.conf" "[Security]\nPasswordIterations=1000\n")
set(ENV{MOVEXA_HOME} "${tmp}/data")
# No JACK audio for the media player: its client keeps a lock database in /dev/shm that a test
# killed at the wrong moment leaves locked, and every later player then waits for ever.
set(ENV{GST_PLUGIN_FEATURE_RANK} "jackaudiosink:NONE")
# Test machines have no sound card: alert sounds play to nothing instead of being reported as an
# alarm without sound (a test that wants that report unsets it).
set(ENV{MOVEXA_SOUND_SILENT_OUTPUT} "1")
# Parallel tests must not share the workstations' port.
string(RANDOM LENGTH 4 ALPHABET 0123456789 port)
math(EXPR port "20000 + ${port} * 4")
set(ENV{MOVEXA_UDP_PORT} "${port}")
set(ENV{TMPDIR} "${tmp}")
# TEST_ARGS: arguments of the test program, separated by blanks.
separate_arguments(args UNIX_COMMAND "${TEST_ARGS}")
execute_process(COMMAND "${TEST_EXE}" ${args} RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${tmp}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "test failed: ${rc}")
endif()
