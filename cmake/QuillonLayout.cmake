# The layout table of the design, checked when the tree is configured: a library of the tree links only
# the libraries its row names and what those may link in turn. platform (the stand-ins for the operating
# system) and res (the string tables) sit below everything and any library may link them; libraries from
# outside the tree (Qt, the image codecs, OpenSSL) are not the table's business. A library made with
# quillon_library needs a row here.
set(quillon_layout_platform "")
set(quillon_layout_res "")
set(quillon_layout_sim platform)
set(quillon_layout_params platform)
set(quillon_layout_device params)
set(quillon_layout_machine device params)
set(quillon_layout_imaging "")
set(quillon_layout_tasks params imaging)
set(quillon_layout_headdata tasks params)
set(quillon_layout_engine headdata device tasks machine imaging)
set(quillon_layout_control engine)
set(quillon_layout_testprint engine)
set(quillon_layout_calibration control testprint)
set(quillon_layout_settings control)
set(quillon_layout_headdrive control)
set(quillon_layout_maintenance control)
# Windows: their logic libraries and ui. The settings sheet shows pages of the task, head-drive and
# maintenance windows, opens the red-dot calibration from its origin page and the board firmware upgrade
# from its motion page; the main frame owns every
# window. Cardwright borrows the debug dialog's rules, which are Qt-free but live beside that dialog.
set(quillon_layout_ui "")
set(quillon_layout_devicewin device ui)
set(quillon_layout_taskswin control ui)
set(quillon_layout_enginewin engine ui)
set(quillon_layout_calibrationwin calibration ui)
set(quillon_layout_headdrivewin headdrive ui)
set(quillon_layout_maintenancewin maintenance ui)
set(quillon_layout_settingswin settings taskswin headdrivewin maintenancewin calibrationwin devicewin ui)
set(quillon_layout_app calibrationwin headdrivewin maintenancewin settingswin taskswin devicewin enginewin
    control testprint ui)
set(quillon_layout_cardtool device devicewin ui)
# The tools' own libraries: the raster image processor client, the sample writer, and the catalogue of
# every window that dialogshots draws.
set(quillon_layout_ripclient engine)
set(quillon_layout_demosamples tasks)
set(quillon_layout_windowcatalog app)

# The libraries `name` may link, its own row's and theirs, into `out`.
function(quillon_layout_allowed name out)
  set(allowed platform res)
  foreach(dep IN LISTS quillon_layout_${name})
    list(APPEND allowed ${dep})
    quillon_layout_allowed(${dep} below)
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

function(quillon_check_layout)
  get_property(libraries GLOBAL PROPERTY quillon_libraries)
  set(faults "")
  foreach(lib IN LISTS libraries)
    if(NOT DEFINED quillon_layout_${lib})
      string(APPEND faults "\n  ${lib} has no row in cmake/QuillonLayout.cmake")
      continue()
    endif()
    quillon_layout_allowed(${lib} allowed)
    get_target_property(links ${lib} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST libraries AND NOT link IN_LIST allowed)
        string(APPEND faults "\n  ${lib} links ${link}, which its row does not allow")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "The libraries break the layout table:${faults}")
  endif()
endfunction()
