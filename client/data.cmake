# The process state below the data module: the settings file with the
# tablet-mode flag and the process-wide CDBMain (login, stores, template cache).
add_library(client_state STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Cconfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dbmain.cpp
)
target_link_libraries(client_state PUBLIC client_model client_stores client_dbfinger platform Qt6::Core)

# Database drivers and the data module: no widgets (message boxes go through the platform seam).
add_library(client_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Libdatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Libpqclass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sqlite3ex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Unsentstore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/_datamoduledb.cpp
)
target_link_libraries(client_data PUBLIC client_state client_model client_dbfinger platform serverlink Qt6::Core
                      PkgConfig::LIBPQ PkgConfig::SQLITE3)
