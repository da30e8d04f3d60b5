# The database browser and the transformer windows.
quellon_add_test(tst_databasewin SOURCES tst_databasewin.cpp LIBS quellon_database_testkit Qt6::GuiPrivate)
quellon_add_test(tst_objectparamwin SOURCES tst_objectparamwin.cpp LIBS quellon_database_testkit)
quellon_add_test(tst_transformerdialogs SOURCES tst_transformerdialogs.cpp LIBS quellon_database_testkit)
