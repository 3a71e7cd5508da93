# What the build costs: precompiled headers shared between targets, and test code compiled more cheaply.
#
# A precompiled header is compiled once by a small host target and reused by every target of its kind
# (REUSE_FROM). The compiler takes a precompiled header only when it was made with the same optimisation,
# debug and code-model options as the source using it, so there is one host for each set of options:
#   window    the window libraries (Qt Widgets, position-independent code of a library);
#   test      the test programs without windows (GoogleTest, the test code's options, executable code);
#   test_qt   the test programs that build windows (both of the above).
# QUILLON_PCH=OFF compiles without them.
option(QUILLON_PCH "Share precompiled headers between the targets of a kind" ON)

# Test code is compiled with less optimisation and line tables only: it is compiled far more often than
# it runs, and its time goes into the libraries it calls, which keep the build type's options.
set(quillon_test_code_options $<$<CONFIG:RelWithDebInfo,Release>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)

set(quillon_pch_folder ${CMAKE_CURRENT_LIST_DIR}/pch)

# quillon_test_code(<target>): the options of test code.
function(quillon_test_code target)
  target_compile_options(${target} PRIVATE ${quillon_test_code_options})
endfunction()

# quillon_use_pch(<target> <kind>): `target` reuses the precompiled header of `kind`, whose host is made
# on first use.
function(quillon_use_pch target kind)
  if(NOT QUILLON_PCH)
    return()
  endif()
  set(host quillon_pch_${kind})
  if(NOT TARGET ${host})
    if(kind STREQUAL "window")
      add_library(${host} STATIC ${quillon_pch_folder}/host.cpp)
      target_link_libraries(${host} PRIVATE Qt6::Widgets)
    else()
      add_executable(${host} ${quillon_pch_folder}/host.cpp)
      target_link_libraries(${host} PRIVATE GTest::gtest)
      if(kind STREQUAL "test_qt")
        target_link_libraries(${host} PRIVATE Qt6::Widgets)
      endif()
      quillon_test_code(${host})
    endif()
    set_target_properties(${host} PROPERTIES UNITY_BUILD OFF)
    target_precompile_headers(${host} PRIVATE ${quillon_pch_folder}/${kind}.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()
