@echo off
rem PCBoard's own upload test
pkunzip -t %1
if errorlevel 1 goto Failed
echo passed > pcbpass.txt
goto Done
:Failed
echo failed > pcbfail.txt
:Done
