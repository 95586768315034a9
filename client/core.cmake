# Plain data objects: no widgets, so the data layer and its tests can use them alone.
add_library(client_model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Dbuser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbteach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/Timecount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Playparamgroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Playresult.h
  ${CMAKE_CURRENT_LIST_DIR}/Dbplayparam.cpp
)
target_link_libraries(client_model PUBLIC run_values platform Qt6::Core)

# The one rule for the values that set a run; the manager's exchange links it too.
add_library(run_values STATIC ${CMAKE_CURRENT_LIST_DIR}/Runvalues.cpp)
target_link_libraries(run_values PUBLIC platform)

# Touch components, frames and the small content services; shared with the
# stand-alone trainer, so nothing here knows the client's form base.
set(CLIENT_COMPONENTS_DIR ${CMAKE_CURRENT_LIST_DIR}/components)
set(CLIENT_CONTENT_DIR ${CMAKE_CURRENT_LIST_DIR}/content)
add_library(client_components STATIC
  ${CLIENT_COMPONENTS_DIR}/Panel.cpp
  ${CLIENT_COMPONENTS_DIR}/Image.cpp
  ${CLIENT_COMPONENTS_DIR}/Touch.cpp
  ${CLIENT_COMPONENTS_DIR}/Fullsize.cpp
  ${CLIENT_COMPONENTS_DIR}/Pictures.cpp
  ${CLIENT_COMPONENTS_DIR}/Labelbutton.cpp
  ${CLIENT_COMPONENTS_DIR}/Shadowlabel.cpp
  ${CLIENT_COMPONENTS_DIR}/Levelimage.cpp
  ${CLIENT_COMPONENTS_DIR}/Commonfunc.cpp
  ${CLIENT_COMPONENTS_DIR}/Labelbuttonselect.cpp
  ${CLIENT_COMPONENTS_DIR}/_formbasemenu.h
  ${CLIENT_COMPONENTS_DIR}/_framebase.cpp
  ${CLIENT_COMPONENTS_DIR}/_framecheck.cpp
  ${CLIENT_COMPONENTS_DIR}/Questionhold.cpp
  ${CLIENT_COMPONENTS_DIR}/_frame05select.cpp
  ${CLIENT_COMPONENTS_DIR}/_frame10select.cpp
  ${CLIENT_COMPONENTS_DIR}/_frame20select.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameranking.cpp
  ${CLIENT_COMPONENTS_DIR}/_framepageselect.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameinputdigit.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameinputaiueo.cpp
  ${CLIENT_COMPONENTS_DIR}/_frameinputalpha.cpp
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

# The frame: start-up, main window and screen framework.
add_library(client_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Ldupcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbforminfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/_formbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/_formbasemenu.h
  ${CMAKE_CURRENT_LIST_DIR}/_formmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screensaverblock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Winmain.cpp
)
target_link_libraries(client_core
  PUBLIC client_state client_data client_readingcopy client_components client_stores
         client_dbfinger client_model platform Qt6::Core Qt6::Gui Qt6::Widgets
  PRIVATE Qt6::DBus)
