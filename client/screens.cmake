# The login screen, the menus and the user selection. They open the training
# run and the menu run, so they build once the exercises' library exists.
if(TARGET client_core AND TARGET client_data)
  add_library(client_screens STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Screenparts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/_formlogin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/_formmenuplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/_formmenurecommend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/_formmenuguest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/_formmenuuser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/_formmenuadmin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/_formuserselect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Registerscreens.cpp
  )
  # exercises/ is configured after client/; the target is resolved at generation.
  target_link_libraries(client_screens PUBLIC client_core client_data exercises_client)
  target_compile_definitions(client_screens PUBLIC
    $<$<TARGET_EXISTS:client_dbfinger>:SOLVANE_HAVE_DBFINGER>)
endif()
if(TARGET client_screens AND TARGET Fingrel AND EXISTS ${CMAKE_SOURCE_DIR}/fingerprint/Fingrel.h)
  target_link_libraries(client_screens PUBLIC Fingrel)
  target_compile_definitions(client_screens PUBLIC SOLVANE_HAVE_FINGREL)
endif()
