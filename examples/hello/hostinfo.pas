{ Facts about the machine the program runs on, read the POSIX way. }
unit HostInfo platform;

{$mode objfpc}{$H+}

interface

function UserName: string; platform;

implementation

uses
  SysUtils;

function UserName: string;
begin
  Result := GetEnvironmentVariable('USER');
  if Result = '' then
    Result := 'nobody';
end;

end.
