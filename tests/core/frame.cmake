# Frame window, on-screen keyboard and help viewer.
quellon_add_test(tst_templatewin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_templatewin.cpp LIBS quellon_core)
quellon_add_test(tst_virtualkeyboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_virtualkeyboard.cpp LIBS quellon_core)
quellon_add_test(tst_helpdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helpdialog.cpp LIBS quellon_core)

# Two small manuals for the help viewer: one with nested bookmarks, one without any.
# Qt cannot write PDF outlines, so ReportLab draws them; without it the viewer tests skip.
set(_help_fixture_python "")
find_program(_python_on_path NAMES python3 NO_CACHE)
foreach(_candidate /usr/bin/python3 ${_python_on_path})
  if(EXISTS ${_candidate})
    execute_process(COMMAND ${_candidate} -c "import reportlab" RESULT_VARIABLE _rl OUTPUT_QUIET ERROR_QUIET)
    if(_rl EQUAL 0)
      set(_help_fixture_python ${_candidate})
      break()
    endif()
  endif()
endforeach()

set(_help_fixture_dir ${CMAKE_CURRENT_BINARY_DIR}/help_fixtures)
if(_help_fixture_python)
  set(_help_fixture_script ${CMAKE_CURRENT_BINARY_DIR}/make_help_fixtures.py)
  file(WRITE ${_help_fixture_script} [=[
import sys
from reportlab.pdfgen import canvas

def make(path, outline, pages):
    c = canvas.Canvas(path, pagesize=(400, 600))
    for page in range(pages):
        c.setFont("Helvetica", 24)
        c.drawString(40, 540, "Page %d" % (page + 1))
        # One destination per entry: entries sharing a destination would share a title.
        for number, (_, _, target) in enumerate(outline):
            if target == page:
                c.bookmarkPage("e%d" % number, fit="XYZ", left=0, top=600)
        c.showPage()
    for number, (title, level, _) in enumerate(outline):
        c.addOutlineEntry(title, "e%d" % number, level=level, closed=False)
    c.save()

make(sys.argv[1], [
    ("1 Общие сведения", 0, 0),
    ("1.1 Главное меню", 1, 1),
    ("2 Измерение сопротивления", 0, 2),
    ("2.1 Измерение сопротивления обмоток", 1, 3),
    ("3 Настройки меню", 0, 4),
    ("Приложение А", 0, 5),
    ("7", 0, 5),
], 6)
make(sys.argv[2], [], 3)
]=])
  add_custom_command(
    OUTPUT ${_help_fixture_dir}/bookmarks.pdf ${_help_fixture_dir}/plain.pdf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_help_fixture_dir}
    COMMAND ${_help_fixture_python} ${_help_fixture_script} ${_help_fixture_dir}/bookmarks.pdf
            ${_help_fixture_dir}/plain.pdf
    DEPENDS ${_help_fixture_script}
    COMMENT "Drawing the help viewer's PDF fixtures")
  add_custom_target(tst_helpdialog_fixtures DEPENDS ${_help_fixture_dir}/bookmarks.pdf ${_help_fixture_dir}/plain.pdf)
  add_dependencies(tst_helpdialog tst_helpdialog_fixtures)
else()
  message(STATUS "python3 with reportlab not found: the help viewer tests will skip")
endif()
target_compile_definitions(tst_helpdialog PRIVATE HELP_FIXTURE_DIR="${_help_fixture_dir}")
