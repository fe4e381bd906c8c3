# cmake -DBUILD=... -DPREFIX=... -DDATADIR=... -DBINDIR=... -DLIBDIR=... -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

foreach(file ${BINDIR}/quenmere ${BINDIR}/krr ${LIBDIR}/quenmere/quenmere-video.so ${DATADIR}/quenmere/Quenmere.krr ${DATADIR}/quenmere/Quenmere.ogg
             ${DATADIR}/applications/quenmere.desktop ${DATADIR}/icons/hicolor/scalable/apps/quenmere.svg)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The desktop entry: its icon is the one installed, and it names one main category.
file(STRINGS ${PREFIX}/${DATADIR}/applications/quenmere.desktop entry)
set(icon "")
set(categories "")
foreach(line IN LISTS entry)
  if(line MATCHES "^Icon=(.*)$")
    set(icon ${CMAKE_MATCH_1})
  elseif(line MATCHES "^Categories=(.*)$")
    string(REPLACE ";" " " categories "${CMAKE_MATCH_1}")
    separate_arguments(categories)
  endif()
endforeach()
if(NOT icon STREQUAL "quenmere")
  message(FATAL_ERROR "the desktop entry's icon is '${icon}', not the installed quenmere.svg")
endif()
set(main AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility)
set(mains "")
foreach(category IN LISTS categories)
  if(category IN_LIST main)
    list(APPEND mains ${category})
  endif()
endforeach()
list(LENGTH mains count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the desktop entry has ${count} main categories (${mains}), not one")
endif()

# Started from a folder without data, the installed program finds the installed data.
set(elsewhere ${PREFIX}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
execute_process(COMMAND ${PREFIX}/${BINDIR}/quenmere --dump-scene scene.json --size 64x48
                WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${elsewhere}/scene.json)
  message(FATAL_ERROR "the installed program did not run from ${elsewhere}:\n${output}")
endif()
# It writes video files through its installed module: the show's last second.
execute_process(COMMAND ${PREFIX}/${BINDIR}/quenmere --capture end.mkv --size 64x48 --fps 5 --start 158
                WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${elsewhere}/end.mkv)
  message(FATAL_ERROR "the installed program wrote no video file:\n${output}")
endif()
# Without its module the capture fails, naming the module it looked for, and the earlier file
# stays as it was.
file(SHA256 ${elsewhere}/end.mkv earlier)
file(REMOVE ${PREFIX}/${LIBDIR}/quenmere/quenmere-video.so)
execute_process(COMMAND ${PREFIX}/${BINDIR}/quenmere --capture end.mkv --size 64x48 --fps 5 --start 158
                WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(SHA256 ${elsewhere}/end.mkv after)
file(REAL_PATH ${PREFIX}/${LIBDIR}/quenmere/quenmere-video.so module)
string(FIND "${output}" "cannot load the video encoders' module ${module}: " named)
if(status EQUAL 0 OR named EQUAL -1 OR NOT after STREQUAL earlier)
  message(FATAL_ERROR "without its module the installed program said (status ${status}):\n${output}")
endif()
file(REMOVE_RECURSE ${PREFIX})
