# The login screen, the menus and the user selection; they open the training
# run and the menu run of the exercises.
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
target_link_libraries(client_screens PUBLIC client_core client_data client_state client_dbfinger
                      exercises_client client_components Fingrel platform Qt6::Widgets)
