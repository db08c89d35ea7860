find_package(Boost REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(TIFF 4.5 REQUIRED)
pkg_check_modules(Log4cplus REQUIRED IMPORTED_TARGET log4cplus>=2.0)
pkg_check_modules(OpenJpeg REQUIRED IMPORTED_TARGET libopenjp2>=2.5)

add_library(qorvane_dependencies INTERFACE)
target_link_libraries(qorvane_dependencies INTERFACE
  Boost::headers
  JPEG::JPEG
  PkgConfig::Log4cplus
  PkgConfig::OpenJpeg
  Threads::Threads
  TIFF::TIFF
)
