# Plain data objects: no widgets, so the data layer and its tests can use them alone.
add_library(client_model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Dbuser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbteach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Playparamgroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Playresult.h
  ${CMAKE_CURRENT_LIST_DIR}/Dbplayparam.cpp
)
target_link_libraries(client_model PUBLIC platform Qt6::Core)

# Touch components, frames and the small content services; shared with the
# stand-alone trainer, so nothing here knows the client's form base.
set(CLIENT_COMPONENTS_DIR ${CMAKE_CURRENT_LIST_DIR}/components)
set(CLIENT_CONTENT_DIR ${CMAKE_CURRENT_LIST_DIR}/content)
add_library(client_components STATIC
  ${CLIENT_COMPONENTS_DIR}/Panel.cpp
  ${CLIENT_COMPONENTS_DIR}/Image.cpp
  ${CLIENT_COMPONENTS_DIR}/Pictures.cpp
  ${CLIENT_COMPONENTS_DIR}/Labelbutton.cpp
  ${CLIENT_COMPONENTS_DIR}/Shadowlabel.cpp
  ${CLIENT_COMPONENTS_DIR}/Levelimage.cpp
  ${CLIENT_COMPONENTS_DIR}/Commonfunc.cpp
  ${CLIENT_COMPONENTS_DIR}/Labelbuttonselect.cpp
  ${CLIENT_COMPONENTS_DIR}/_formbasemenu.h
  ${CLIENT_COMPONENTS_DIR}/_framebase.cpp
  ${CLIENT_COMPONENTS_DIR}/_framecheck.cpp
  ${CLIENT_COMPONENTS_DIR}/_frame05select.cpp
  ${CLIENT_COMPONENTS_DIR}/_frame10select.cpp
  ${CLIENT_COMPONENTS_DIR}/_frame20select.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameranking.cpp
  ${CLIENT_COMPONENTS_DIR}/_framepageselect.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameinputdigit.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameinputaiueo.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameinputalpha.cpp
  ${CLIENT_CONTENT_DIR}/Timecount.cpp
  ${CLIENT_CONTENT_DIR}/Random.cpp
  ${CLIENT_CONTENT_DIR}/Commonresource.cpp
  ${CLIENT_CONTENT_DIR}/Systemparaminfo.cpp
)
target_link_libraries(client_components PUBLIC client_model platform Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Multimedia)
qt_add_resources(client_components client_sounds
  PREFIX /client
  BASE ${CMAKE_SOURCE_DIR}/resources/client
  FILES
    ${CMAKE_SOURCE_DIR}/resources/client/sounds/correct.wav
    ${CMAKE_SOURCE_DIR}/resources/client/sounds/wrong.wav
)

# The frame: start-up, main window, screen framework and the process-wide object.
find_package(Qt6 QUIET COMPONENTS DBus)
add_library(client_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Cconfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ldupcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbforminfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/_formbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/_formbasemenu.h
  ${CMAKE_CURRENT_LIST_DIR}/_formmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screensaverblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Winmain.cpp
)
target_link_libraries(client_core PUBLIC client_model client_components platform Qt6::Core Qt6::Gui Qt6::Widgets)
if(TARGET Qt6::DBus)
  target_link_libraries(client_core PRIVATE Qt6::DBus)
  target_compile_definitions(client_core PRIVATE SOLVANE_HAVE_DBUS)
endif()
# The data module, the fingerprint cache and the screen libraries may not
# exist yet; the frame builds without them and uses them once they do.
if(TARGET client_data)
  target_link_libraries(client_core PUBLIC client_data)
  target_compile_definitions(client_core PRIVATE SOLVANE_HAVE_DATAMODULE)
endif()
target_link_libraries(client_core PUBLIC
  $<TARGET_NAME_IF_EXISTS:client_stores>
  $<TARGET_NAME_IF_EXISTS:client_readingcopy>
  $<TARGET_NAME_IF_EXISTS:client_dbfinger>)
target_compile_definitions(client_core PRIVATE
  $<$<TARGET_EXISTS:client_readingcopy>:SOLVANE_HAVE_READINGCOPY>)
target_compile_definitions(client_core PUBLIC
  $<$<TARGET_EXISTS:client_stores>:SOLVANE_HAVE_STORES>
  $<$<TARGET_EXISTS:client_dbfinger>:SOLVANE_HAVE_DBFINGER>
  $<$<TARGET_EXISTS:client_screens>:SOLVANE_HAVE_SCREENS>
  $<$<TARGET_EXISTS:exercises_client>:SOLVANE_HAVE_EXERCISES>
  $<$<TARGET_EXISTS:client_finger>:SOLVANE_HAVE_FINGER_SCREEN>)
