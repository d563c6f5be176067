@ECHO OFF
rem *** BEGIN - Added by Vextrel ***
if exist pcbpass.txt del pcbpass.txt
if exist pcbfail.txt del pcbfail.txt
rem *** END - Added by Vextrel ***

@echo off
rem PCBoard's own upload test
pkunzip -t %1
if errorlevel 1 goto Failed
echo passed > pcbpass.txt
goto Done
:Failed
echo failed > pcbfail.txt
:Done

rem *** BEGIN - Added by Vextrel ***
if exist pcbfail.txt goto SkipDupeCheck
rem On multinode systems please have the environmental variable node set!
C:\BBS\DUPE\VEXTREL.EXE -a%1 C:\~DUP%node%
if errorlevel 1 goto FailedDupeCheck
goto DoneDupecheck

:FailedDupeCheck
copy C:\BBS\DUPE\dupefail.txt pcbfail.txt
if exist pcbpass.txt del pcbpass.txt

:SkipDupeCheck
:DoneDupeCheck
rem *** END - Added by Vextrel ***
