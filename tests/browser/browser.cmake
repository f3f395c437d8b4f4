# The page in real browsers: tests/browser/page_test.mjs types each program's
# dialogue into the site in headless Chromium and Firefox ESR and compares the
# screen with the native program's in a pseudo-terminal. Included by the web
# build's tests, with CLASSICRYPT_SITE_DIR (the site) and
# CLASSICRYPT_NATIVE_DIR (the programs built for this machine) set. Needs
# Node.js, the npm packages (npm ci at the top of the source tree), Python 3
# and the browsers; where one is missing, the test is skipped and says why.
# Its screenshots are kept in page_in_browsers/ of this build's tests.
set(browser_test_dir ${CMAKE_CURRENT_LIST_DIR})
set(browser_why "")
find_program(CLASSICRYPT_NODE NAMES node nodejs DOC "Node.js, to drive the browsers")
find_program(CLASSICRYPT_CHROMIUM chromium DOC "Chromium, for the page's test (Debian: chromium)")
find_program(CLASSICRYPT_FIREFOX firefox-esr DOC "Firefox ESR, for the page's test (Debian: firefox-esr)")
find_package(Python3 COMPONENTS Interpreter)
if(NOT CLASSICRYPT_NODE)
  set(browser_why "Node.js is not installed (Debian: nodejs)")
elseif(NOT EXISTS ${PROJECT_SOURCE_DIR}/node_modules/puppeteer-core/package.json)
  set(browser_why "puppeteer-core is not installed: run npm ci in ${PROJECT_SOURCE_DIR}")
elseif(NOT EXISTS "${CLASSICRYPT_CHROMIUM}" OR NOT EXISTS "${CLASSICRYPT_FIREFOX}")
  set(browser_why "Chromium or Firefox ESR is not installed (Debian: chromium, firefox-esr)")
endif()
if(NOT Python3_Interpreter_FOUND)
  add_test(NAME page_in_browsers COMMAND ${CMAKE_COMMAND} -DNEED=python3
           "-DWHY=Python 3 is not installed (Debian: python3)" -P ${browser_test_dir}/../skip.cmake)
elseif(browser_why)
  add_test(NAME page_in_browsers COMMAND ${CMAKE_COMMAND} -DNEED=browsers "-DWHY=${browser_why}"
           -P ${browser_test_dir}/../skip.cmake)
else()
  add_test(NAME page_in_browsers
    COMMAND ${CLASSICRYPT_NODE} ${browser_test_dir}/page_test.mjs --site ${CLASSICRYPT_SITE_DIR}
            --native ${CLASSICRYPT_NATIVE_DIR} --out ${CMAKE_CURRENT_BINARY_DIR}/page_in_browsers
            --python ${Python3_EXECUTABLE} --chromium ${CLASSICRYPT_CHROMIUM}
            --firefox ${CLASSICRYPT_FIREFOX})
  set_tests_properties(page_in_browsers PROPERTIES TIMEOUT 900)
endif()
set_tests_properties(page_in_browsers PROPERTIES SKIP_REGULAR_EXPRESSION "skipped: " LABELS browsers)
