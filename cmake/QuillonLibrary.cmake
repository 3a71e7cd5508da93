# quillon_library(<name> [QT] [DEPS <lib>...] [PRIVATE_DEPS <lib>...] [SOURCES <file>...])
#
# One library of the tree, made from the folder of the calling CMakeLists.txt (its *.cpp by glob unless
# SOURCES names them). The build holds the layering of the libraries:
#
# - Headers are included from the tree's root ("params/inifile.h"), but no target sees the root itself.
#   Each library gets an include folder of its own in the build tree that holds only a link named after
#   it to its source folder, and it hands that folder on to whatever links it. A library therefore
#   reaches the headers of the libraries it lists in DEPS (and of theirs) and nothing else: a core
#   library that includes a higher library fails to compile.
# - DEPS are PUBLIC (the library's headers use them); PRIVATE_DEPS only its sources.
# - QT marks a window library: it links Qt Widgets, runs moc and shares the window libraries'
#   precompiled header. Without QT, Qt's headers are not on the include path, so a core library that
#   includes Qt fails to compile, and moc never runs on it.
#
# A new library is one line in its folder: quillon_library(engine DEPS headdata device tasks machine).
function(quillon_library name)
  cmake_parse_arguments(L "QT" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  set_property(GLOBAL APPEND PROPERTY quillon_libraries ${name})
  quillon_expose_folder(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  if(L_QT)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    quillon_use_pch(${name} window)
  endif()
endfunction()

# quillon_expose_folder(<target> <scope> [<source folder>]): makes the headers of the calling folder (or
# of the given folder) reachable as "<folder>/<file>.h" for `target` and, with PUBLIC or INTERFACE, for
# whatever links it.
function(quillon_expose_folder target scope)
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(source ${ARGV2})
  endif()
  get_filename_component(folder ${source} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(REMOVE ${root}/${folder})
  file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
