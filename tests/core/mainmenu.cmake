# The main menu and the remote-control channel; both listen on a free port of their own, so they
# never meet the program's fixed port 3000 that the start-up test uses.
quellon_add_test(tst_remotecontrol SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remotecontrol.cpp LIBS quellon_mainmenu)
quellon_add_test(tst_mainmenu SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainmenu.cpp LIBS quellon_mainmenu Qt6::GuiPrivate)
