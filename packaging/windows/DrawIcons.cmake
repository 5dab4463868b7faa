# cmake -DRSVG=rsvg-convert -DSVG=FILE -DFOLDER=DIR -DSIZES="16;32;..." -P DrawIcons.cmake
# Draws the SVG once per size into FOLDER/sabt-SIZE.png.
foreach(size IN LISTS SIZES)
  execute_process(COMMAND ${RSVG} --width ${size} --height ${size} --output ${FOLDER}/sabt-${size}.png ${SVG}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "rsvg-convert failed for ${size} pixels")
  endif()
endforeach()
